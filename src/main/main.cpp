/*
 * Hands the command line to programMain and returns its result as exit status.
 */
#include "main/program_main.h"

int main(int argc, char** argv) { return cantorivelle::programMain(argc, argv); }
