#include "ads/MyDB.hpp"

void MyDB::_install(const std::string&, const std::string&, MyFileObject*, int) { ++installCalls; }

GtPushIOS::GtPushIOS(std::string app, std::string client, std::string domain)
    : push_app_id(std::move(app)), push_client_id(std::move(client)), push_domain(std::move(domain)) {}

void GtPushIOS::_regist() { ++registCalls; }
