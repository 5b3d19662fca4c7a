/*
 * Sizes the three pools: 4 cores give the preview 4 threads and the strip and batch 3 each; 1 core
 * gives each pool 1.
 */
#include "support/WorkPools.h"

#include <QThread>
#include <algorithm>

int TWorkPools::IdealCores() {
    return std::max(1, QThread::idealThreadCount());
}

TWorkPools::TWorkPools(int cores) {
    cores = std::max(1, cores);
    Preview.setMaxThreadCount(cores);
    Strip.setMaxThreadCount(std::max(1, cores - 1));
    Batch.setMaxThreadCount(std::max(1, cores - 1));
}
