// marq: tags uploads in the BBS's file database with the uploader's line,
// and, run as a door with /U, lets the caller edit that line.
#include "app/marq_program.h"

int main(int argc, char** argv) { return marq::runMarq(argc, argv); }
