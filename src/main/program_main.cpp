// Orvane Studio Launcher: the product asks the update service it was built
// with and observes nothing of its event loop.
#include "main/program.h"

int main() { orvane::run_program({orvane::production_check_config(), {}}); }
