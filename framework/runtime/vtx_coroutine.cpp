#include "framework/runtime/vtx_coroutine.h"

#include "engine/core/debug.h"
#include "engine/routine/guard.h"
#include "framework/runtime/coroutine_worker.h"

namespace vtx {

VtxCoroutine::VtxCoroutine(std::string key, engine::Routine iEnumerator, FinishedCallback callback)
    : Callback(std::move(callback)),
      Key(std::move(key)),
      _iEnumerator(std::move(iEnumerator)),
      _owner(_iEnumerator.Owner()) {}

void VtxCoroutine::Start() {
  _running = true;
  if (CoroutineWorker* worker = CoroutineWorker::Instance()) _wrapper = worker->StartCoroutine(Wrapper(shared_from_this()));
}

void VtxCoroutine::Abort() {
  if (_finished) return;
  auto keep = shared_from_this();  // the wrapper's frame holds a reference too
  Stop();
  if (CoroutineWorker* worker = CoroutineWorker::Instance()) worker->StopCoroutine(_wrapper);
  Finish();
}

void VtxCoroutine::Finish() {
  if (_finished) return;
  _finished = true;
  if (Callback) Callback(_stopped);
  Finished.Raise(*this, _stopped);
}

void VtxCoroutine::Stop() {
  _running = false;
  _stopped = true;
}

engine::Routine VtxCoroutine::Wrapper(std::shared_ptr<VtxCoroutine> self) {
  co_yield nullptr;
  while (self->_running) {
    bool more = false;
    // A failing routine counts as ended, whatever it throws: its key is freed
    // and its callback runs, instead of the key staying taken for the rest of
    // the run.
    engine::Guarded([&] { more = self->_iEnumerator.MoveNext(); },
                    [&](const std::string& what) { engine::Debug::LogException("Coroutine " + self->Key + ": " + what); });
    if (!more) {
      self->_running = false;
      break;
    }
    co_yield std::move(self->_iEnumerator.Current());
  }
  self->Finish();
}

}  // namespace vtx
