#include "Pictures.hpp"

namespace qr::pictures {

std::vector<PictureSpec> panelPictures() {
    return {};
}

}  // namespace qr::pictures
