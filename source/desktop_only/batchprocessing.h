#pragma once

// Batch processing of a folder: a wizard of modal steps (the input folder, the saving
// options of each kind of file found, the output folder), then one render-queue job per
// file with the tray's filters. Images are queued before videos, each kind in the
// folder's listing order.

#include "utilities/growarray.h"
#include "utilities/growstring.h"

class ImageMod;
class ProcessingQueue;
class QWidget;
class XmlPreferences;

// The saving options of one kind, as the wizard leaves them before any options step.
struct BatchKindOptions
{
    GrowString extension;
    GrowString postfix;
    int quality = 100;
    int codec = 0;
    int bitDepth = 8; // of the chosen format: 16 for the 16-bit stills, else 8
};

struct BatchPlan
{
    GrowArray<GrowString> images; // absolute paths, in listing order
    GrowArray<GrowString> videos;
    BatchKindOptions imageOptions;
    BatchKindOptions videoOptions;
    GrowString outputFolder;
};

// The folder's files (no folders, nothing below it) that open as images or, failing
// that, as videos, by extension ignoring case, in name order ignoring case.
void listBatchFolder(const GrowString& folder, GrowArray<GrowString>& images, GrowArray<GrowString>& videos);

// A typed postfix made safe inside a file name: '/', '\\' and control characters '_'.
GrowString batchPostfix(const GrowString& typed);

// Where each job writes, images first: folder + "/" + name without extension + postfix
// + "." + extension. A name that is taken on disk (a source among them) or by an
// earlier destination gets " (2)", " (3)"… before its extension, so no job writes over
// a source or another job's output.
GrowArray<GrowString> batchDestinationPaths(const BatchPlan& plan);

// Runs the wizard's dialogs and stores the chosen folders, options and postfix in the
// store as the wizard does. True with the plan filled; false when a step was cancelled
// or the folder held no media (nothing to queue).
bool runBatchWizard(QWidget* parent, XmlPreferences& store, BatchPlan& plan);

// Adds the plan's jobs to the queue: the filters (the queue clones them for each job),
// videos whole, with audio, turned to the orientation code. Does not start the queue.
void queueBatchJobs(ProcessingQueue& queue, const BatchPlan& plan, const GrowArray<ImageMod*>& filters,
                    int videoOrientation);
