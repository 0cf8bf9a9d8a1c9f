#pragma once
// A picture helper that wrongly reaches up into the commands.
#include "app/Commands.h"
