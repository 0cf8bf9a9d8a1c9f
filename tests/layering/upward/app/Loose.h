#pragma once
// A file in app/ itself, outside its layers.
