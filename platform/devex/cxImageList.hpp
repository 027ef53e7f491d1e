// The image list of the suite: the control library's image list.
#pragma once
#include <ImgList.hpp>

class TcxImageList : public TImageList {
 public:
  explicit TcxImageList(TComponent* AOwner) : TImageList(AOwner) {}
};
