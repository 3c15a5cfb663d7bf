#pragma once
// The in-game phone of the floor and the rooms: a private chat whose conversations change
// with the day (the group chat is shown, never opened). A conversation plays with a record
// dispatcher of its own: posts become bubbles, lines go to the phone's talk area, choices
// open the reply view, and commands come from the phone's own table. It keeps the unread
// state the scenes show on their phone button, and can hand the rest of a conversation to
// the scene's talk engine or send the player into a room.
//
// What is hard: commands that step run inside a step, and the two hand-overs leave the
// conversation without its end processing.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/display/movie_clip.hpp"
#include "scenario/SceneServices.hpp"
#include "scenario/ScriptValue.hpp"
#include "story/TalkScroll.hpp"

class PopupView;
class SelectController;
class TalkManager;

class PhoneController {
public:
    using Json = ScriptValue::Json;
    using Command = bool (PhoneController::*)(const std::string&);  // true: the step goes on

    // What the phone uses of its scene's services.
    struct Services {
        MyFileObjectManager* foManager = nullptr;
        MyClickManager* myClickManager = nullptr;
        Pro* pro = nullptr;
        SceneController* sceneController = nullptr;
        MyFileObject* so = nullptr;
        SoundMaster* soundMaster = nullptr;
        // The chat list's and the chat talk engine's.
        TalkScroll::Services chat;
        TalkServices talk;
        static Services from(const SceneServices& s) {
            return {s.foManager, s.myClickManager, s.pro, s.sceneController, s.so, s.soundMaster,
                    TalkScroll::Services::from(s), s.talk()};
        }
    };
    PhoneController(pf::MovieClip* viewMC, PopupView* popup, Services services);
    PhoneController(pf::MovieClip* viewMC, PopupView* popup, const SceneServices& services)
        : PhoneController(viewMC, popup, Services::from(services)) {}
    ~PhoneController();
    PhoneController(const PhoneController&) = delete;
    PhoneController& operator=(const PhoneController&) = delete;

    void play_loop();
    void setLineTextObject();
    void setLineTextObjectWithNumber(int lineNo);
    void setCellInfo();
    bool isNewMessage();
    bool isUnreadMessage();
    void setEnableBack(bool value);
    void finishSelectView(const std::string& choice);
    // One step of the conversation: 2 when it ended, 1 otherwise.
    int shouldNextTalk();

    // Commands (records of kind 5).
    bool setTextObjectForTalkManager(const std::string& arg);
    bool changeTextObjectForTalkManager(const std::string& arg);
    bool increaseEvent(const std::string& arg);
    bool increaseLineEvent(const std::string& arg);
    bool showSelectViewNoLimit(const std::string& arg);
    bool retrySelect(const std::string& arg);
    bool gotoNextRoom(const std::string& arg);
    bool reloadRoom(const std::string& arg);
    bool setLINEImage(const std::string& arg);
    bool playSE(const std::string& arg);
    bool stopSE(const std::string& arg);
    static const std::unordered_map<std::string, Command>& commandTable();

    // Set by the scene.
    TalkManager* parentTalkManager = nullptr;
    SelectController* selectCon = nullptr;
    std::function<void()> finishCloseView;  // one-shot, after the phone's close
    // The result of the scene engine's step after a hand-over that closed the phone; the
    // scene acts on it as on a tap of its own.
    std::function<void(int)> parentTalkResultFunc;
    // The room ticks its shared choice view itself; ticking it here too would run a timed
    // choice at twice its speed.
    bool tickSelectCon = true;

    // State (read by tests).
    pf::MovieClip* phoneView;
    PopupView* popupView;
    TalkScroll* talkScroll = nullptr;
    pf::MovieClip* talkAnime = nullptr;
    pf::DisplayObject* talkBackgroune = nullptr;
    std::unique_ptr<TalkManager> talkManager;
    const Json* lineTextObject;
    const Json* selectObjectArray;
    const Json* currentSelectObject = nullptr;
    std::vector<std::string> selectArray{"0"};
    std::vector<std::string> lastSelectArray{"0"};
    Json lastLineArray = Json::array();
    int objectIndex = -1;
    bool isEvent = false;
    bool isStartLine = false;
    bool isReload = false;
    int selectLineNo = 1;

private:
    void onCell(int key);
    void onClose();
    void onList();
    void onTalkAria();
    void endConversation();
    // The day's first conversation is due and can be played now: only then does the phone
    // keep the player in it.
    bool firstLineDue();
    const Json& line(int n, const char* what);
    void showTalkAria(bool v);
    pf::DisplayObject* part(const char* path) const;
    void setTappable(pf::DisplayObject* o, bool on);

    Services s_;
    int dayCount_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
