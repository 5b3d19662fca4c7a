#pragma once
// The folders a run writes into, locked for the run's length, so that two runs started
// from different program folders (two users, a window and a command line with its own
// QUILLMARK_HOME) never name their outputs into the same folder at once: both would pick
// the same free names and delete each other's photos.
//
// A run locks each folder it writes into directly (the base folders of an in-place run,
// the output folder, the backup folder) for itself, and every folder above them shared:
// a run on "photos" and one on "photos/2020" then shut each other out, while runs on
// "photos/2020" and "photos/2021" go together. All are taken or none: a run that finds
// one busy lets go of the rest before it waits, so two runs never wait for each other.
#include "output/RunPlan.h"
#include "support/CancelToken.h"
#include "support/FolderLock.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The folders `plan` writes into directly, cleaned and absolute, each once, in order.
QStringList OutputFolders(const TRunPlan& plan);

// Makes the output folder of a run that saves elsewhere, so that the folder itself is
// locked rather than the nearest one above it that exists (which would shut out every run
// below that one). The run would make it with its first output anyway.
void MakeOutputRoot(const TRunPlan& plan);

class TOutputFolderLocks {
  public:
    // Takes every lock for `folders` (each existing one; for one that does not exist yet,
    // its nearest existing parent, shared). With `wait` it waits while another run holds one,
    // calling `waiting` with that folder once; without, it fails at once. False with
    // `busyFolder` set when another run holds it, with `err` when a folder could not be
    // locked, with neither when `cancel` was set during the wait.
    bool Take(const QStringList& folders, bool shared, bool wait, const std::atomic_bool& cancel,
              const std::function<void(const QString& folder)>& waiting, QString& busyFolder, QString& err);
    void Release() { FLocks.clear(); }

    // The message for a run refused because another one writes into `folder`.
    static QString BusyMessage(const QString& folder);

  private:
    bool TryAll(const QStringList& own, const QStringList& above, bool shared, QString& busyFolder,
                QString& err);
    std::vector<TFolderLock> FLocks;
};
