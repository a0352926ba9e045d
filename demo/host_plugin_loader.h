// The plug-in, loaded as a loader in the game's process loads it: from the
// host's own folder, "zyn.x86.asi". The report gets what the start-up left
// behind (its exit code, the plug-in's address, the game's image and patches).
#pragma once

// Loads the plug-in and waits for its start-up thread to end, so that a
// scenario starts from a finished start-up, and reports what it left.
// Threads the start-up leaves running (the render watch) are not waited
// for. With `occupy_plugin_base` the plug-in's preferred address is taken
// first, so that it is loaded (relocated) elsewhere. Without `wait` the game
// goes on at once, as a real game does, while the start-up runs;
// report_plugin_startup then waits for it and reports. Ends the host with
// code 4 when the plug-in cannot be loaded.
void load_plugin(bool occupy_plugin_base, bool wait = true);
void report_plugin_startup();

// An outside FreeLibrary of the plug-in, as another program or a loader that
// lets go of it makes: the reference the load took is given back. The
// report's "plugin-after-free <loaded|unloaded>" says what it left.
void free_plugin();
