/*
 * Hands the process to lib::run and exits with its status.
 */
#include "lib/run.hpp"

int main() { return lib::run(); }
