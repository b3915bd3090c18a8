#pragma once
// The drawn pictures: the main picture list, the pictogram list and the
// splash picture. Clean, simple drawings made with QPainter.
#include <QImage>
#include <vector>

namespace t6res {

std::vector<QImage> MakePictureList();    // index = picture index (t6::pic)
std::vector<QImage> MakePictogramList();  // index = pictogram index (t6::pictogram)
QImage MakeSplashPicture();               // 500 x 300

}  // namespace t6res
