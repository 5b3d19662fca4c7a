#pragma once
// The folder WaterImages next to the program keeps a copy of every chosen watermark
// picture, so a template keeps working when the original is moved or deleted.
#include <QString>

// Program folder + "WaterImages/".
QString WaterImagesDir();

// Brings a chosen picture into WaterImages and gives the name the watermark should keep.
// A picture that already lies there stays where it is. Otherwise it is copied under its own
// file name; when a different picture already has that name, the copy is named "name(n).ext"
// instead, so watermarks that use the older copy keep their picture. A file there with the
// same bytes is reused rather than copied again. On failure `err` holds the reason.
bool CopyToWaterImages(const QString& chosen, QString& target, QString& err);
