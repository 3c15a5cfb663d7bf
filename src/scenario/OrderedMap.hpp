#pragma once
// The object type of parsed scripts: members kept in the order they were read, looked up by a
// walk as nlohmann's ordered_map does, but its pairs can be moved, so growing the vector moves
// the members instead of copying every value below them.
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>


namespace ScriptValue {

// The less and allocator basic_json hands in are not used: the pairs are kept in a plain vector.
template <class Key, class T, class... Ignored>
struct OrderedMap : std::vector<std::pair<Key, T>> {
    using key_type = Key;
    using mapped_type = T;
    using Container = std::vector<std::pair<Key, T>>;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;
    using size_type = typename Container::size_type;
    using value_type = typename Container::value_type;
    using key_compare = std::equal_to<>;

    OrderedMap() noexcept = default;
    template <class It>
    OrderedMap(It first, It last) : Container(first, last) {}
    OrderedMap(std::initializer_list<value_type> init) : Container(init) {}

    template <class K>
    iterator find(const K& key) {
        auto it = this->begin();
        while (it != this->end() && !(it->first == key)) ++it;
        return it;
    }
    template <class K>
    const_iterator find(const K& key) const {
        auto it = this->begin();
        while (it != this->end() && !(it->first == key)) ++it;
        return it;
    }
    template <class K>
    size_type count(const K& key) const {
        return find(key) == this->end() ? 0 : 1;
    }

    template <class K>
    std::pair<iterator, bool> emplace(K&& key, T&& t) {
        if (auto it = find(key); it != this->end()) return {it, false};
        Container::emplace_back(std::forward<K>(key), std::forward<T>(t));
        return {std::prev(this->end()), true};
    }

    template <class K>
    T& operator[](K&& key) {
        return emplace(std::forward<K>(key), T{}).first->second;
    }
    template <class K>
    const T& operator[](K&& key) const {
        return at(key);
    }

    template <class K>
    T& at(const K& key) {
        if (auto it = find(key); it != this->end()) return it->second;
        throw std::out_of_range("key not found");
    }
    template <class K>
    const T& at(const K& key) const {
        if (auto it = find(key); it != this->end()) return it->second;
        throw std::out_of_range("key not found");
    }

    template <class K, std::enable_if_t<!std::is_convertible_v<K, const_iterator>, int> = 0>
    size_type erase(const K& key) {
        auto it = find(key);
        if (it == this->end()) return 0;
        Container::erase(it);
        return 1;
    }
    iterator erase(iterator pos) { return Container::erase(pos); }
    iterator erase(iterator first, iterator last) { return Container::erase(first, last); }

    std::pair<iterator, bool> insert(value_type&& value) { return emplace(std::move(value.first), std::move(value.second)); }
    std::pair<iterator, bool> insert(const value_type& value) {
        if (auto it = find(value.first); it != this->end()) return {it, false};
        Container::push_back(value);
        return {std::prev(this->end()), true};
    }
    template <class InputIt, class = std::enable_if_t<std::is_convertible_v<
                                 typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>>>
    void insert(InputIt first, InputIt last) {
        for (auto it = first; it != last; ++it) insert(*it);
    }
};

}  // namespace ScriptValue
