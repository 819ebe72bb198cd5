// How long the end-to-end tests wait, in seconds, one bound for each kind of wait. Each bounds a
// poll for the state a test expects, never a sleep: a passing test waits only as long as the
// program takes. They are generous because the machine is shared and slow at times, a picture
// of 768 MiB takes long to write and load, and memcheck runs the program tens of times slower.
#ifndef TESTS_PATIENCE_H
#define TESTS_PATIENCE_H

// For Wine to show Windows programs the test's screen, once before the first program under Wine.
const double kWinePatience = 120;
// For the program's window to appear once it has started.
const double kWindowPatience = 120;
// For the window to take the size, place or pixels it should.
const double kShowPatience = 120;
// For a program to print what it should, on standard output or error.
const double kOutputPatience = 120;
// For a program to end.
const double kExitPatience = 120;
// For the program's windows to go once it has been killed.
const double kWindowGonePatience = 60;
// For the program's resident memory to hold still; an idle program's does.
const double kMemoryPatience = 10;

#endif
