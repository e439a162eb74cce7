// getrusage over the whole process.
#include "processusage.h"

#include <sys/resource.h>

// Takes snapshots of the process's running totals and subtracts them; 120 faults before a batch
// and 125 after it give 5 for the batch.
ProcessUsage ProcessUsageNow() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    ProcessUsage now;
    now.nFaults = usage.ru_minflt + usage.ru_majflt;
    now.nSwitches = usage.ru_nivcsw;
    return now;
}

ProcessUsage UsageBetween(const ProcessUsage& before, const ProcessUsage& after) {
    ProcessUsage between;
    between.nFaults = after.nFaults - before.nFaults;
    between.nSwitches = after.nSwitches - before.nSwitches;
    return between;
}
