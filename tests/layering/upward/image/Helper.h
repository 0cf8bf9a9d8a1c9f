#pragma once
// A picture helper that wrongly reaches up into the commands.
#include "app/specimen/Commands.h"
