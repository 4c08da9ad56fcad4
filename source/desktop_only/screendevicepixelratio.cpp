#include "screendevicepixelratio.h"

float screenDevicePixelRatio = 1.0f;
