/*
 * Writes a caught failure's message under a fixed heading to the diagnostic output, then returns
 * 1.
 */
#include "tarvo/interface/ext_tarvo_interface.h"

#include "tarvo/source/diagnostic_line.h"

int ext_tarvo_interface(const std::string& message)
{
    writeDiagnostic("ext_tarvo_interface: caught exception in library object:\n" + message + "\n\n");
    return 1;
}
