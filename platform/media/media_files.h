#pragma once
// Names of the media files beside the program.
namespace t6 {
inline constexpr char kPictureListFile[] = "Tremora.pnl";
inline constexpr char kPictogramListFile[] = "Tremora.iml";
inline constexpr char kSplashPictureFile[] = "Tremora_Splash.png";  // 500x300, the splash / about box picture
}  // namespace t6
