#pragma once

// SIGTERM (a session's end, kill), SIGINT (Ctrl+C in a terminal) and SIGHUP
// (a closed terminal) end the event loop as the Quit command does, so that
// the last text is kept as after F10. Call once the application exists.
void QuitOnTerminationSignals();
