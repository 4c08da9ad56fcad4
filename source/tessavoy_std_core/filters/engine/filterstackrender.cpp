/*
 * Rearranges filter pointers for rendering without copying or changing a filter, so the resulting
 * lists own nothing and depend on the source filters and their compounds staying alive.
 */
#include "filters/engine/filterstackrender.h"

#include "filters/engine/imagemodcompound.h"

#include <algorithm>
#include <vector>

void flattenForRender(const GrowArray<ImageMod*>& list, GrowArray<ImageMod*>& destination)
{
    for (int i = 0; i < list.count; ++i) {
        ImageMod* filter = list[i];
        const ImageModVariableDataFloat* amount =
            filter->variableAt(0) ? filter->variableAt(0)->floatData() : nullptr;
        // Amount is taken from position 0 and compared exactly: at 0.999 the compound stays whole.
        // One that passes but has no sub-filters adds nothing.
        if (filter->kind() == kKindCompound && filter->enabled && amount && amount->value == 1.0f &&
            selectorsBefore(list, i).count == 0) {
            flattenForRender(static_cast<ImageModCompound*>(filter)->subFilters, destination);
            continue;
        }
        destination.append(filter);
    }
}

bool anyNeedsAnalysisImage(const GrowArray<ImageMod*>& list)
{
    for (const ImageMod* filter : list)
        if (filter->needsAnalysisImage())
            return true;
    return false;
}

GrowArray<ImageMod*> sortFiltersByStage(const GrowArray<ImageMod*>& list)
{
    std::vector<ImageMod*> sorted(list.begin(), list.end());
    // Stability keeps list order within a stage: stages 1, 2, 0, 1 become 0, 1, 1, 2 with the two
    // 1s unswapped.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ImageMod* a, const ImageMod* b) { return a->stage() < b->stage(); });
    GrowArray<ImageMod*> result;
    for (ImageMod* filter : sorted)
        result.append(filter);
    return result;
}
