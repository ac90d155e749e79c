// MenuModel: the one way tests build a menu tree by hand, as the tree builder
// leaves it; the tree's invariants are checked when the model goes.
#pragma once

#include <string>
#include <vector>

namespace quendril::testing {

/// Builds the model by hand: all selections first, then menu-name entries,
/// then menus, the root first. Labels, names, notes and the title are given
/// in code-page-437 bytes. When the model goes out of scope the finished
/// tree is checked with ExpectTreeInvariants, so no hand-built tree can hold
/// what the tree builder never makes.
class MenuModel {
 public:
  MenuModel() = default;
  MenuModel(const MenuModel&) = delete;
  MenuModel& operator=(const MenuModel&) = delete;
  ~MenuModel();

  /// A selection from menu file 1; its full path defaults to "\" + label.
  int Selection(const std::string& label, const std::string& note = "", const std::string& fullPath = "");
  /// A menu-name entry labelled with the two arrow marks around `name`.
  int MenuName(const std::string& name);
  /// Adds a menu; returns its number (1 for the first, the root).
  int AddMenu(int namingEntry, int parent, const std::vector<int>& items);
  /// The menu title, as the title directive and the tree build set it.
  void Title(const std::string& title);
  /// A root menu "Main Menu" of `count` selections "Item 01", "Item 02", ...
  static void Flat(int count);
  /// For a test of what the tree builder never makes (a label past its
  /// limit, an item in two menus): the invariants are not checked, and
  /// `reason` says why.
  void Unchecked(const std::string& reason) { unchecked_ = reason; }

 private:
  std::string unchecked_;
};

}  // namespace quendril::testing
