// stb_image_write, for the demo tests' PNG, JPEG and TGA fixtures.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
