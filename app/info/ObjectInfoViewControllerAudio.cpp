// The object information screen's audio tour and pronunciation buttons, over the application
// delegate's players.
#include "ObjectInfoViewController.h"
#include "ZenitharaAppDelegate.h"

#include <QPushButton>

namespace info {

void ObjectInfoViewController::showSoundButtons()
{
    app::ZenitharaAppDelegate* delegate = context_.delegate;
    if (!delegate) return;
    delegate->getSoundFilesForSelectedObject();
    // The delegate looks the files up (after the description, whose pronunciation table gives
    // the button's text); a button not shown here keeps its state.
    if (delegate->hasAudioTourForCurrentObject()) {
        audioBtn_->setEnabled(true);
        audioBtn_->show();
    }
    if (delegate->hasPronunciationForCurrentObject()) {
        pronunciationBtn_->setEnabled(true);
        pronunciationBtn_->show();
        // The pronunciation table's text, when it has one for the object, stays the title.
        if (pronunciationText_.isEmpty()) pronunciationBtn_->setText(QStringLiteral("( %1 )").arg(tr("Pronounce")));
    }
}

void ObjectInfoViewController::takeAudioTour(bool take)
{
    app::ZenitharaAppDelegate* delegate = context_.delegate;
    if (!delegate) return;
    if (!take) {
        delegate->setAudioTourPlayerDelegate(delegate);
        return;
    }
    const bool playing = delegate->isPlayingAudioTour();
    if (playing) delegate->setAudioTourPlayerDelegate(this);
    setAudioBtnPlaying(playing);
    setPronunciationBtnPlaying(false);
}

void ObjectInfoViewController::playAudioTourTouched()
{
    app::ZenitharaAppDelegate* delegate = context_.delegate;
    if (!delegate) return;
    if (delegate->isPlayingAudioTour()) {
        if (delegate->isPlayingAudioTourForObject(&currentObjID_))
            delegate->pauseAudioTour();
        else
            delegate->stopAudioTour();
        setAudioBtnPlaying(false);
        return;
    }
    const bool playing =
        delegate->isAudioTourPaused() ? delegate->resumePlayingAudioTour() : delegate->playAudioTourWithDelegate(this);
    if (playing) setAudioBtnPlaying(true);
}

void ObjectInfoViewController::playPronunciationTouched()
{
    app::ZenitharaAppDelegate* delegate = context_.delegate;
    if (delegate && delegate->hasPronunciationForCurrentObject()) delegate->playPronunciationForCurrentObject();
}

void ObjectInfoViewController::setAudioBtnPlaying(bool playing)
{
    audioBtnPlaying_ = playing;
    audioBtn_->setText(playing ? tr("Pause Audio Tour") : tr("Audio Tour"));
}

void ObjectInfoViewController::setPronunciationBtnPlaying(bool playing) { pronunciationBtn_->setEnabled(!playing); }

void ObjectInfoViewController::audioPlayerDidFinishPlaying_successfully(dev::AudioPlayer& /*player*/,
                                                                        bool /*successfully*/)
{
    if (app::ZenitharaAppDelegate* delegate = context_.delegate) delegate->resumeAmbientAudioVolume();
    setAudioBtnPlaying(false);
    setPronunciationBtnPlaying(false);
}

}  // namespace info
