// Every record and routine the module's code names is defined in the module
// itself. Hidden visibility tells the compiler so: it then reaches a record
// at its address instead of through an auto-import pointer, which a module
// without imports could not fill. Stated once, for every source file of a
// gauge module: add_gauge_module (the gaugebench CMake package) reads it in ahead of each
// source with -include. No pop follows, and no include guard: with
// `#pragma once` here clang drops the pragma's effect.
#pragma GCC visibility push(hidden)
