#pragma once
// Remote variables: a key and a default that take the server's value when
// remote settings arrive (and again whenever they arrive anew).
#include <string>

#include "engine/core/event.h"
#include "framework/runtime/vtx_log.h"

namespace vtx {

class RemoteVariable {
 public:
  explicit RemoteVariable(std::string remoteKey);
  virtual ~RemoteVariable();
  RemoteVariable(const RemoteVariable&) = delete;
  RemoteVariable& operator=(const RemoteVariable&) = delete;

  engine::Event<> ValueUpdated;
  bool IsUpdated = false;
  const std::string RemoteKey;

  virtual std::string ToString() const { return ConvertToString(); }
  virtual std::string ConvertToString() const = 0;

 protected:
  // Subclasses call it at the end of their constructor, once the default is set.
  void Subscribe();
  virtual void UpdateValue() = 0;
  void Update();
  VtxLog _log{"RemoteVariable", DebugLevels::Info};

 private:
  // Removes itself from the provider it listens to, whichever context is
  // current then (or none, when the provider went first).
  engine::Subscription _subscription;
};

class RemoteInt : public RemoteVariable {
 public:
  RemoteInt(std::string key, int defaultValue);
  int DefaultValue;
  int Value;
  int Default() const { return DefaultValue; }
  operator int() const { return Value; }
  std::string ConvertToString() const override { return std::to_string(Value); }

 protected:
  void UpdateValue() override;
};

class RemoteBool : public RemoteVariable {
 public:
  RemoteBool(std::string key, bool defaultValue);
  bool DefaultValue;
  bool Value;
  bool Default() const { return DefaultValue; }
  operator bool() const { return Value; }
  std::string ConvertToString() const override { return Value ? "True" : "False"; }

 protected:
  void UpdateValue() override;
};

class RemoteFloat : public RemoteVariable {
 public:
  RemoteFloat(std::string key, float defaultValue);
  float DefaultValue;
  float Value;
  float Default() const { return DefaultValue; }
  operator float() const { return Value; }
  std::string ConvertToString() const override;

 protected:
  void UpdateValue() override;
};

class RemoteString : public RemoteVariable {
 public:
  RemoteString(std::string key, std::string defaultValue);
  std::string DefaultValue;
  std::string Value;
  const std::string& Default() const { return DefaultValue; }
  operator const std::string&() const { return Value; }
  std::string ConvertToString() const override { return Value; }

 protected:
  void UpdateValue() override;
};

}  // namespace vtx
