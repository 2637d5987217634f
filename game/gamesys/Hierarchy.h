// vxHierarchy: a node of a tree whose children form a singly linked list, newest first.
// The class records hang in one such tree.
#ifndef VX_GAME_GAMESYS_HIERARCHY_H
#define VX_GAME_GAMESYS_HIERARCHY_H

#include "core/lib/Lib.h"

template <class T>
class vxHierarchy {
public:
    // Constant-initialised, so that a static root exists before any record uses it.
    constexpr vxHierarchy() : parent(nullptr), sibling(nullptr), child(nullptr), owner(nullptr) {}
    // The node leaves its parent; its children move to that parent as its first children.
    ~vxHierarchy() { RemoveFromHierarchy(); }

    vxHierarchy(const vxHierarchy&) = delete;
    vxHierarchy& operator=(const vxHierarchy&) = delete;

    void SetOwner(T* object) { owner = object; }
    T* Owner() const { return owner; }
    vxHierarchy* GetParentNode() const { return parent; }
    vxHierarchy* GetChildNode() const { return child; }
    vxHierarchy* GetSiblingNode() const { return sibling; }

    // Detaches the node and attaches it as the first child of the given node.
    void ParentTo(vxHierarchy& node) {
        RemoveFromParent();
        parent = &node;
        sibling = node.child;
        node.child = this;
    }

    void RemoveFromParent() {
        if (!parent) {
            return;
        }
        vxHierarchy* prior = GetPriorSiblingNode();
        if (prior) {
            prior->sibling = sibling;
        } else {
            parent->child = sibling;
        }
        parent = nullptr;
        sibling = nullptr;
    }

    void RemoveFromHierarchy() {
        vxHierarchy* formerParent = parent;
        RemoveFromParent();
        while (child) {
            if (formerParent) {
                child->ParentTo(*formerParent);
            } else {
                child->RemoveFromParent();
            }
        }
    }

private:
    // The sibling just before this node in its parent's list, null when it is the first.
    vxHierarchy* GetPriorSiblingNode() const {
        if (parent->child == this) {
            return nullptr;
        }
        for (vxHierarchy* node = parent->child; node; node = node->sibling) {
            if (node->sibling == this) {
                return node;
            }
        }
        vxLib::Error("vxHierarchy::GetPriorSibling: could not find node in parent's list of children");
    }

    vxHierarchy* parent;
    vxHierarchy* sibling;
    vxHierarchy* child;
    T* owner;
};

#endif
