/*
 * Runs the benchmarks selected on the command line, recording the serial wire rate in the report's
 * context, and exits with 1 on unrecognised arguments.
 */
#include "wirerate.h"

#include <string>

int main(int argc, char **argv)
{
    benchmark::AddCustomContext("wire_rate", std::to_string(int(WireBytesPerSecond)) +
                                                 " bytes/s (115200 baud, 10 bits a byte)");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
