# Bullet's own install step wants every library it configured; the game links
# three, and their headers keep Debian's layout (include/bullet).
file(GLOB_RECURSE _libs "${BIN}/*/libBulletDynamics*.a" "${BIN}/*/libBulletCollision*.a" "${BIN}/*/libLinearMath*.a")
file(INSTALL ${_libs} DESTINATION "${PREFIX}/lib")
file(INSTALL "${SRC}/" DESTINATION "${PREFIX}/include/bullet" FILES_MATCHING PATTERN "*.h")
