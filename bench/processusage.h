// The process's page faults and involuntary context switches so far, to tell
// whether a timed batch ran undisturbed: a fault per packet means the allocator
// gave fresh pages back and took them again, a switch means the scheduler took
// the CPU away in the middle of the batch.
#pragma once

struct ProcessUsage {
    long long nFaults = 0;    // minor and major page faults
    long long nSwitches = 0;  // involuntary context switches
};

// All of the process's threads so far.
ProcessUsage ProcessUsageNow();
// after - before, field by field.
ProcessUsage UsageBetween(const ProcessUsage& before, const ProcessUsage& after);
