#pragma once
// A command that wrongly reaches up into the study.
#include "app/study/Walk.h"
