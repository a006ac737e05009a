gaugebench new writes a gauge project that the gaugebench package builds,
renders and tests with the plain CMake commands, no flag given. ctest runs
this against the build folder's package (gaugebench_DIR in the environment);
scripts/ci-install.sh runs it again with only the installed prefix's bin/ on
PATH, where CMake finds the package by itself.

  $ gaugebench new flaps
  Wrote the gauge project flaps in flaps/ (13 files). Build and test it with:
    cmake -S flaps -B flaps/build
    cmake --build flaps/build
    ctest --test-dir flaps/build
  See flaps/README.md.
  $ cd flaps && find . -type f | LC_ALL=C sort
  ./.gitignore
  ./CMakeLists.txt
  ./README.md
  ./exports.def
  ./gauge.h
  ./host-model.toml
  ./pictures/face.png
  ./pictures/pointer.png
  ./pictures/strip-window.png
  ./pictures/strip.png
  ./records.cpp
  ./routines.cpp
  ./scenarios/tour.txt
  $ cd ..

Configure, build (the module, its symbol image and its picture), inspect:

  $ cmake -S flaps -B flaps/build >configure.log 2>&1 || cat configure.log
  $ cmake --build flaps/build >build.log 2>&1 || cat build.log
  $ cd flaps/build && ls flaps.gau flaps.gau.sym flaps.png && cd ../..
  flaps.gau
  flaps.gau.sym
  flaps.png
  $ gaugebench inspect flaps/build/flaps.gau | grep -A4 '^element chain'
  element chain (3 elements, drawing order):
    [0] static image (kind 0, 80 bytes) at flaps::Face
        resourceId 0x100  x 0  y 0  imageFlags 0x0
        gaugeHeader flaps::Header  image 0x0
        nextList flaps::NextLists -> flaps::Strip null
  $ head -c 8 flaps/build/flaps.png | od -An -c
   211   P   N   G  \r  \n 032  \n

Its scenario passes from the first run: the clicks send the gauge's events,
and the host model moves the setting.

  $ ctest --test-dir flaps/build >ctest.log 2>&1 || cat ctest.log
  $ grep -o '100% tests passed, 0 tests failed out of 1' ctest.log
  100% tests passed, 0 tests failed out of 1
  $ ls flaps/build/flaps-frames
  at-rest.png
  raised.png

A folder in use and a name that is not an identifier are refused:

  $ gaugebench new flaps
  gaugebench: flaps: the folder is not empty; give a new or empty one
  Run 'gaugebench new --help' for usage.
  [2]
  $ gaugebench new 2flaps
  gaugebench: '2flaps' is not an identifier (letters, digits and '_', not starting with a digit): it names the gauge's namespace, CMake project and module
  Run 'gaugebench new --help' for usage.
  [2]
