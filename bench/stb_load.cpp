// stb_image's BMP decoder, built here for the benchmark's comparison.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include "stb_image.h"
