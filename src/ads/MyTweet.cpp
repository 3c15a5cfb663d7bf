#include "ads/MyTweet.hpp"
