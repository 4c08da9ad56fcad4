/*
 * Supplies the virtual destructor and default copying for image metadata records.
 */
#include "utilities/fleximagemetadata.h"

FlexImageMetadata::~FlexImageMetadata() = default;

FlexImageMetadata* FlexImageMetadata::clone() const
{
    return new FlexImageMetadata(*this);
}
