/*
 * Forwards each vs_file call to an owned vs_file_wmv_imp, which does the reading.
 */
#include "tarvo/video/vs_file_wmv.h"

#include "tarvo/video/vs_file_wmv_imp.h"

vs_file_wmv::vs_file_wmv(const vs_file_args& args) : imp_(new vs_file_wmv_imp(args.name)) {}

vs_file_wmv::~vs_file_wmv() { delete imp_; }

const char* vs_file_wmv::asciiDescriptor() const { return imp_->asciiDescriptor(); }
std::int32_t vs_file_wmv::size() const { return imp_->size(); }
double vs_file_wmv::fps() const { return imp_->fps(); }
const img_fmt& vs_file_wmv::format() const { return imp_->format(); }
std::int32_t vs_file_wmv::timestamp() const { return imp_->timestamp(); }
// Passes the position cur, which the imp compares with its next frame so it repositions only on a
// jump.
void vs_file_wmv::getFrame(img_wrap& image) { imp_->getFrame(image, cur); }
