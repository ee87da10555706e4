#pragma once
// A game controller for the end-to-end tests, built with SDL's virtual
// joystick: when ORVANE_E2E_CONTROLLER names a FIFO, a thread reads one
// command a line from it and plays it on the controller:
//   attach | detach | press BUTTON | release BUTTON | axis AXIS VALUE
// with SDL's names ("a", "b", "dpdown", "rightshoulder"; "leftx",
// "righttrigger"). Each command is answered on standard output with
// "controller <command> done" once SDL has it. Only the e2e build has it.

namespace orvane {

void start_virtual_controller();

}  // namespace orvane
