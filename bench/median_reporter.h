// The console output of a bench, keeping the median of each benchmark's
// repetitions for the table the bench prints after the run. A benchmark is
// named by its function name, then "/" and its arguments when it has any.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <unistd.h>
#include <vector>

class median_reporter : public benchmark::ConsoleReporter {
public:
    median_reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            milliseconds[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            const auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end())
                itemsPerSecond[name] = rate->second;
        }
    }

    std::map<std::string, double> milliseconds;   // real time of one iteration
    std::map<std::string, double> itemsPerSecond;  // where the benchmark counts items
};
