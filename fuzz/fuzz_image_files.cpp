// The readers of picture files: a PNG strip decoded from the bytes; with the
// first input byte odd, the bytes read as an image list file and as an icon
// file. A decoded image must encode and decode back to the same pixels.
#include <cstddef>
#include <cstdint>

#include "components/styled_listbox/graphics_utilities.h"
#include "components/styled_listbox/image_list_files.h"
#include "fuzz/fuzz_support.h"

using namespace cv7;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> input = fuzz::Input(data, size);
  const std::uint8_t selector = fuzz::TakeSelector(input);
  TRgbaImage image;
  std::vector<std::uint8_t> index;
  if (DecodePng(input, image, &index)) {
    TRgbaImage again;
    if (!DecodePng(EncodePng(image, index), again) || again.pixels != image.pixels) __builtin_trap();
  }
  if (selector & 1) {
    const auto file = fuzz::WriteInputFile("picture", input);
    TImageList list;
    LoadImageListFile(file, list);
    TBitmap picture;
    for (std::int32_t s : {16, 32, 256}) LoadIconFromFile(file, s, picture);
    const std::int32_t sizes[] = {16, 32, 48, 256};
    IconsizesInAnIconfile(file, 32, sizes);
  }
  return 0;
}
