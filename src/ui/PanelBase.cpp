/*
 * Runs a screen from creation to disposal. create() adds the dimming mask, registers with the
 * director and starts the layout load; onCreate() then centres the parts, runs the adverts and the
 * subclass hooks, and plays the opening animation. close() goes through the closing animation, or
 * straight to finishClose(), which hands the screen back to the director and announces it. Delayed
 * callbacks hold the screen weakly, because it may be disposed before they fire. The banner's id
 * and show time are static, so one banner is shared by all screens and each focus change decides
 * about it.
 */
#include "ui/PanelBase.h"

#include "core/CfgLoader.h"
#include "core/ObjExtentions.h"
#include "core/ResLoader.h"
#include "platform/assets/AssetDecoders.h"
#include "core/Seams.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/ui/Root.h"
#include "platform/ui/Tween.h"
#include "services/PanelLocalBanner.h"
#include "services/SdkStruct.h"
#include "services/mgrAdv.h"
#include "ui/Director.h"

using namespace plat::ui;

PanelBase::PanelBase() = default;
PanelBase::~PanelBase() = default;

// Runs the continuation at once; an override can hold it back to delay the answer to whoever
// called create().
void PanelBase::CustomDely(std::function<void()> continuation) {
    if (continuation) continuation();
}

void PanelBase::create(SuccessCallback callback) {
    Root* root = Root::inst();
    if (root) setSize(root->width(), root->height());
    if (bShowMask) {
        panelMask = std::make_shared<Graph>();
        panelMask->setName("panelMask");
        panelMask->setSize(width(), height());
        panelMask->drawRect(width(), height(), 0, plat::Color::black(), plat::Color::black());
        panelMask->setAlpha(0);
        // Index 0 keeps the mask behind the content that is added later.
        addChildAt(panelMask, 0);
        UiTween::fade(panelMask.get(), panelMaskAlpha, 0.3f);
        if (bMaskClose) {
            // The mask belongs to the screen and keeps this handler, so a strong reference here
            // would be a cycle that never frees either.
            std::weak_ptr<Node> weak = weak_from_this();
            panelMask->onClick().add([weak](EventContext&) {
                if (auto self = std::static_pointer_cast<PanelBase>(weak.lock())) self->close(false);
            });
        }
    }
    // Registered before the load starts, so the director already knows the screen whenever the
    // load's answer comes.
    Director::addPanel(this);
    std::weak_ptr<Node> weak = weak_from_this();
    ViewBase::create([weak, callback](bool result) {
        auto self = std::static_pointer_cast<PanelBase>(weak.lock());
        // The caller still gets its answer when the screen has gone; only the CustomDely() step is
        // skipped.
        if (!self) {
            if (callback) callback(result);
            return;
        }
        self->CustomDely([callback, result] {
            if (callback) callback(result);
        });
    });
}

void PanelBase::onCreate() {
    if (bResetRootNode) {
        // With the pivot used as the anchor, a position means the centre: a parent of 720 by 1280
        // puts the screen at 360, 640. Scaling in the open and close animations then also works
        // from the middle.
        setPivot(0.5f, 0.5f, true);
        if (Component* p = parent()) setXY(p->width() / 2, p->height() / 2);
        if (resNode) {
            resNode->setPivot(0.5f, 0.5f, true);
            resNode->setXY(width() / 2, height() / 2);
        }
        if (panelMask) {
            panelMask->setPivot(0.5f, 0.5f, true);
            panelMask->setXY(width() / 2, height() / 2);
        }
    }
    // A click on an empty part of the content has to fall through to the mask, or the mask would
    // never see it.
    if (bMaskClose && resNode) resNode->setOpaque(false);
    adaptJumpOtherGame();
    adaptInsertAdv();
    onWeight();
    // A hook may close its own screen at once, so the disposal test is repeated after each one
    // before anything else touches the screen.
    if (isDisposed()) return;
    onLoaded();
    if (isDisposed()) return;
    if (bOpenAndCloseAnim) {
        std::weak_ptr<Node> weak = weak_from_this();
        onPanelOpenAnim([weak] {
            if (auto self = std::static_pointer_cast<PanelBase>(weak.lock())) self->onOpenComplete();
        });
    } else {
        onOpenComplete();
    }
}

void PanelBase::close(bool imm) {
    if (isDisposed()) return;
    // A screen whose layout has not loaded has nothing to animate and closes at once.
    if (imm || !bOpenAndCloseAnim || !_isLoaded) {
        finishClose();
        return;
    }
    if (panelMask) UiTween::fade(panelMask.get(), 0, 0.15f);
    std::weak_ptr<Node> weak = weak_from_this();
    onPanelCloseAnim([weak] {
        if (auto self = std::static_pointer_cast<PanelBase>(weak.lock())) self->finishClose();
    });
}

void PanelBase::finishClose() {
    if (isDisposed()) return;
    // The director may drop the last reference in closePanel(), while the event below still passes
    // a raw pointer to this screen.
    auto keep = shared_from_this();
    Director::closePanel(this);
    KVEventDispatcher::DispatchEventImm("UI_PANEL_CLOSED", static_cast<PanelBase*>(this));
}

void PanelBase::onPanelOpenAnim(std::function<void()> onComplete) {
    // The completion must run even without content, since onOpenComplete() waits for it.
    if (!resNode) {
        if (onComplete) onComplete();
        return;
    }
    resNode->setScale(0, 0);
    resNode->setAlpha(0);
    UiTween::scale(resNode.get(), {1, 1}, 0.4f)->setDelay(0.05f).setEase(Ease::OutBack);
    UiTween::fade(resNode.get(), 1, 0.35f)->setDelay(0.05f);
    // The longer tween ends at 0.45 seconds, 0.05 of delay plus 0.4 of scaling, so the completion
    // comes just after it.
    Timers::callLater(this, 0.46f, std::move(onComplete));
}

void PanelBase::onPanelCloseAnim(std::function<void()> onComplete) {
    if (!resNode) {
        if (onComplete) onComplete();
        return;
    }
    UiTween::scale(resNode.get(), {0, 0}, 0.2f);
    UiTween::fade(resNode.get(), 0, 0.2f);
    Timers::callLater(this, 0.2f, std::move(onComplete));
}

void PanelBase::onFocus(bool focus) {
    isFocus = focus;
    adaptBannerAdv();
    adaptStatisDuration();
}

// Changes the display order and the director's own order together; the two must agree.
void PanelBase::setTop() {
    ViewBase::setTop();
    Director::setPanelToTop(this);
}

void PanelBase::setBottom() {
    ViewBase::setBottom();
    Director::setPanelToBottom(this);
}

void PanelBase::dispose() {
    ViewBase::dispose();
    removeAllEffects();
}

// ---- effects -------------------------------------------------------------------------------

void PanelBase::addEffect(const std::string& url, const std::shared_ptr<Graph>& holder, float duration,
                          float scale, std::function<void(plat::SceneObject*)> callback) {
    // The asset may arrive after the screen or the holder has gone, so neither is kept alive by
    // the load. The callback runs in any case, with null when no instance was made.
    std::weak_ptr<Node> weak = weak_from_this();
    std::weak_ptr<Graph> weakHolder = holder;
    ResLoader::loadResHandle(url, {}, [=](const plat::AssetHandle& handle) {
        // A decoded template, or one parsed from the asset's text.
        std::shared_ptr<const plat::Template> tpl = handle.get<plat::Template>();
        std::string why;
        if (!tpl)
            if (auto text = handle.get<plat::TextAsset>()) tpl = plat::Template::parse(text->text(), url, &why);
        if (!tpl) plat::Log::warn("PanelBase.addEffect: cannot load " + url + (why.empty() ? "" : ": " + why));
        auto self = std::static_pointer_cast<PanelBase>(weak.lock());
        auto h = weakHolder.lock();
        plat::SceneObject* inst = nullptr;
        if (self && !self->isDisposed() && tpl && h && h->engineObject()) {
            plat::InstantiateOptions opt;
            opt.parent = h->engineObject();
            inst = plat::instantiate(*tpl, opt);
            if (inst) {
                // Places the instance in the middle of the holder: a holder of 200 by 100 gives
                // 100, 50.
                inst->transform().setLocalPosition({h->width() * 0.5f, h->height() * 0.5f, 100});
                inst->transform().setLocalScale({scale, scale, scale});
                h->setNativeObject(std::make_shared<EngineWrapper>(inst));
                // With a duration of zero or less no timer starts, and the effect stays until it
                // is removed or the screen is disposed.
                if (duration > 0) {
                    // The pointer is only compared, never followed. The entry in `effs` shares
                    // ownership of the holder, so the address cannot be reused while the entry
                    // exists.
                    Graph* raw = h.get();
                    Timers::callLater(self.get(), duration, [weak, url, raw] {
                        if (auto s = std::static_pointer_cast<PanelBase>(weak.lock()))
                            s->removeEffect(url, raw);
                    });
                }
                self->effs[url].push_back(EffData{h, inst->ref()});
            }
        }
        if (callback) callback(inst);
    });
}

void PanelBase::removeEffect(const std::string& url, const Graph* holder) {
    auto it = effs.find(url);
    if (it == effs.end()) return;
    auto& list = it->second;
    // The index moves on only when nothing was erased, because an erase shifts the next entry into
    // the same slot.
    for (size_t i = 0; i < list.size();) {
        if (list[i].holder.get() == holder) {
            // An instance that was already destroyed gives null here; its entry is still erased.
            if (auto* o = list[i].eff.get())
                if (auto* e = plat::Engine::current()) e->world().destroy(o);
            list.erase(list.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

void PanelBase::removeAllEffects() {
    for (auto& [url, list] : effs)
        for (auto& d : list)
            if (auto* o = d.eff.get())
                if (auto* e = plat::Engine::current()) e->world().destroy(o);
    effs.clear();
}

// ---- adaptations ---------------------------------------------------------------------------

namespace {
bool guidesDone() {
    return Seams::mgrGuide.isAllGuideFinished() && !Seams::mgrGuide.isGuiding();
}
} // namespace

void PanelBase::adaptBannerAdv() {
    if (!CfgLoader::loaded) return;
    viewName = itemOf(getSourceName());
    NATIVE_BANNER_REFRESH_INTERVALE = static_cast<float>(db::tessel_db::ad_banner_refresh_cd);
    // One watcher per screen, however often the focus changes.
    if (bannerWatchers_ == 0) watchBanner();
    // A screen that loses focus leaves the banner as it is. The next focused screen on layer 1 or
    // 2 keeps, replaces or closes it.
    if (!isFocus || (panelLayer != 1 && panelLayer != 2)) return;
    const auto* row = db::get_ad_banner_int_ui_db_map().get(viewName);
    const float now = plat::Engine::current() ? plat::Engine::current()->time().time() : 0.0f;
    if (row && (db::tessel_db::b_banner_in_guide != 0 || guidesDone()) &&
        mgrAdv::checkActive(row->bannerEventId, false)) {
        // With an interval of 30 and a banner shown at 100, a focus change at 120 keeps it and one
        // at 130 replaces it.
        if (!showingBannerAdvId.empty() && now - lastShowingNativeBannerTime < NATIVE_BANNER_REFRESH_INTERVALE)
            return;
        if (!showingBannerAdvId.empty()) mgrAdv::closeAdv(showingBannerAdvId);
        showingBannerAdvId.clear();
        // The id and the time are stored only when the request was accepted, so after a refusal
        // the next focus change tries again.
        if (mgrAdv::dispatchAdv(row->bannerEventId, {}, true, false)) {
            showingBannerAdvId = row->bannerEventId;
            lastShowingNativeBannerTime = now;
        }
    } else if (!showingBannerAdvId.empty()) {
        // Copied because the shared id is emptied before the close call.
        const std::string showing = showingBannerAdvId;
        showingBannerAdvId.clear();
        mgrAdv::closeAdv(showing);
    }
}

void PanelBase::watchBanner() {
    ++bannerWatchers_;
    std::weak_ptr<Node> weak = weak_from_this();
    // The callback needs its own timer id to stop itself, but the id is known only after the
    // callback has been handed over, so both share this cell.
    auto id = std::make_shared<uint64_t>(0);
    *id = Timers::callEveryFrame(this, [weak, id] {
        auto self = std::static_pointer_cast<PanelBase>(weak.lock());
        if (!self || !self->_isLoaded) return;
        // The children are searched once, on the first frame after loading; later frames use the
        // stored result.
        if (!self->bannerButtonSearched_) {
            self->bannerButtonSearched_ = true;
            for (auto& c : self->resNode->children())
                if (c->name().find("buttonNativeBannerGo") != std::string::npos) {
                    self->bannerButton_ = std::dynamic_pointer_cast<Button>(c);
                    break;
                }
            if (self->bannerButton_ && self->bannerButton_->name().rfind("CC_LB", 0) == 0)
                ObjExtentions::WidgetLeftBottom(self->bannerButton_.get(), true, false);
        }
        if (!self->bannerButton_) {
            Timers::remove(*id);
            return;
        }
        const auto* row = db::get_ad_banner_int_ui_db_map().get(self->viewName);
        const auto& sw = db::tessel_db::ad_banner_switchs;
        const auto& ratios = db::tessel_db::ad_banner_ratios;
        // The list size stands for "not found". The two lists run in parallel: with switches 3, 7
        // and ratios 50, 0, a row of index 7 gives position 1, whose ratio 0 hides the button and
        // ends the watch.
        size_t pos = sw.size();
        if (row)
            for (size_t i = 0; i < sw.size(); ++i)
                if (sw[i] == row->index) {
                    pos = i;
                    break;
                }
        if (!row || pos == sw.size() || pos >= ratios.size() || ratios[pos] <= 0) {
            self->bannerButton_->setVisible(false);
            Timers::remove(*id);
            return;
        }
        auto banner = Director::findPanel<PanelLocalBanner>();
        // The banner panel may open later, so the button is hidden but the watch goes on.
        if (!banner) {
            self->bannerButton_->setVisible(false);
            return;
        }
        // This code runs every frame; without the flag each frame would add another click handler.
        if (!self->bannerTapBound_) {
            self->bannerTapBound_ = true;
            self->bannerButton_->onClick().add([](EventContext&) {
                // Looked up again at the tap, since the banner panel found when the handler was
                // bound may have been replaced.
                auto b = Director::findPanel<PanelLocalBanner>();
                mgrAdv::onNativeAdvClick(PanelBase::showingBannerAdvId, b ? b->userData : std::nullopt);
            });
        }
        self->bannerButton_->setVisible(banner->visible() && banner->resNode && banner->resNode->visible());
    });
}

void PanelBase::adaptStatisDuration() {
    if (!CfgLoader::loaded) return;
    viewName = itemOf(getSourceName());
}

void PanelBase::adaptJumpOtherGame() {
    if (!CfgLoader::loaded || !resNode) return;
    if (!db::get_jump_point_event_db_map().get(viewName)) return;
    for (auto& c : resNode->children())
        if (c->name().find("comJumpSingle") != std::string::npos) {
            if (c->name().rfind("CC_LLT", 0) == 0) ObjExtentions::WidgetLeftTop(c.get(), false, false);
            break;
        }
}

void PanelBase::adaptInsertAdv() {
    if (!CfgLoader::loaded) return;
    viewName = itemOf(getSourceName());
    const auto* row = db::get_ad_banner_int_ui_db_map().get(viewName);
    if (!row || !(db::tessel_db::b_inst_in_guide != 0 || guidesDone())) return;
    mgrAdv::dispatchAdv(row->intEventId, {}, false, false);
}

void PanelBase::onNativeCellGone(const std::string& advName, std::function<void()> drop) {
    // The two events carry different data: the close event a plain name, the failure event the
    // advert's user data. Each is compared with the cell's own advert, so other adverts leave the
    // cell alone.
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_CLOSE_NATIVE, this, [advName, drop](const std::any& d) {
        const auto* name = std::any_cast<std::string>(&d);
        if (name && *name == advName) drop();
    });
    KVEventDispatcher::RegisterEvent(BASE_MSG::ADV_SHOW_FAIL, this, [advName, drop](const std::any& d) {
        const auto* u = std::any_cast<AdvUserData>(&d);
        if (u && u->advName.value_or("") == advName) drop();
    });
}
