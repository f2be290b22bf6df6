/*
 * Passes the static GUI calls to the backend currently set, dropping them when there is none, and
 * implements the backend that records items with a running y instead of drawing them.
 */
#include "platform/gui/Gui.h"

namespace plat {

void Gui::space(float px) {
    if (backend_) backend_->space(px);
}

void Gui::label(std::string_view text) {
    if (backend_) backend_->label(text);
}

void RecordingGui::beginFrame(Vec2i, float) {
    current_.clear();
    y_ = 0;
    done_ = false;
}

void RecordingGui::space(float px) {
    current_.push_back({Item::Kind::Space, {}, y_, px});
    y_ += px;
}

void RecordingGui::label(std::string_view text) {
    current_.push_back({Item::Kind::Label, std::string(text), y_, 0});
    y_ += lineHeight_;
}

void RecordingGui::endFrame(DrawList&) {
    // items() returns this finished list until the next beginFrame resets done_.
    last_ = std::move(current_);
    current_.clear();
    done_ = true;
    ++frames_;
}

std::vector<std::string> RecordingGui::labels() const {
    std::vector<std::string> out;
    for (const Item& it : items())
        if (it.kind == Item::Kind::Label) out.push_back(it.text);
    return out;
}

} // namespace plat
