#pragma once
#include "app/specimen/Commands.h"
