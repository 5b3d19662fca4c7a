#pragma once
// What one output run works on: its kind, its list, and its own copies of the options and
// the template.
#include "filelist/Imgfile.h"
#include "output/OutputOptions.h"
#include "store/TemplateState.h"
#include <QString>
#include <cstdint>
#include <vector>

enum class TRunKind { Batch, Single, Viewer };

struct TRunPlan {
    TRunKind Kind = TRunKind::Batch;
    std::vector<TImgFileInfo> Files; // in list order, with their base folders
    TOutputOptions Options;
    TTemplateState State;
    QString WorkDir;        // the working folder (viewer previews go there), trailing '/'
    QString ErrorListFile;  // a batch records its failed images here
    std::uint32_t Seed = 0; // random placement: image i draws with a generator seeded Seed + i
};
