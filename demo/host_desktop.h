// The host as a game started on a desktop of its own. Windows keeps the
// foreground window, the focus and the cursor per desktop, so on a machine
// that runs several games at once (the tests), the window another game brings
// up cannot take the front, and with it a click, from this one.
//
//   int code = 0;
//   if (run_on_own_desktop(code)) return code;   // first thing in main
//
// With ZYN_HOST_DESKTOP set, the host makes a desktop, runs itself again on
// it with the same command line, input and output, and gives the run's exit
// code; the run itself is the host as usual, and reports its desktop's name.
#pragma once

bool run_on_own_desktop(int& exit_code);
