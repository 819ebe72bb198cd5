# Cross build for Linux on ARM with Debian's cross compilers and the target's libraries
# installed beside the host's (multiarch, in /usr/lib/<triple>). The target is named by
# QUADTREE_TRIPLE (aarch64-linux-gnu, arm-linux-gnueabihf) and its processor by
# QUADTREE_PROCESSOR (aarch64, arm), both given on the command line of the first configure.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QUADTREE_PROCESSOR})
set(CMAKE_C_COMPILER ${QUADTREE_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUADTREE_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${QUADTREE_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# pkg-config, which CMake's GLUT lookup asks first, must see the target's libraries, not the
# host's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${QUADTREE_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
