// Entry point of the command-line client `vexalumo`.
#include "VexaLumoCLI/VexaLumoCLI.hpp"

int main(int argc, char** argv) { return VexaLumoCLI::main(argc, argv); }
