// stb_image's decoders for the formats the demo converts: PNG, JPEG, GIF, TGA and PNM (binary),
// and no others.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_TGA
#define STBI_ONLY_PNM
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include "stb_image.h"
