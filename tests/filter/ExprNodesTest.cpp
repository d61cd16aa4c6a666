// The node owner: node factory, chain order, value ownership, and the
// comparison-node helper. Leaks and double frees show under the sanitizers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilterTestDataSet.h"
#include "FilterTestSupport.h"

namespace {

// Lists the nodes from head along Next, head first, so a test can compare the whole order at once;
// a null head gives an empty list. The pointers are borrowed from the builder and die with it.
std::vector<const TExprNode*> Chain(const TExprNode* head) {
  std::vector<const TExprNode*> nodes;
  for (const TExprNode* n = head; n != nullptr; n = n->Next) nodes.push_back(n);
  return nodes;
}

TEST(ExprNodes, NewNodeChainsNewestFirstAndOwnsItsValue) {
  TFakeFilterExpr builder(nullptr, 0);
  EXPECT_EQ(builder.GetNodes(), nullptr);
  EXPECT_EQ(builder.GetBlobSize(), 0);

  Variant name(std::string("Name"));
  TExprNode* field = builder.NewNode(nkField, opNone, name, nullptr, nullptr);
  name = Variant(7);  // the node keeps its own copy
  TExprNode* constant = builder.NewNode(nkConst, opNone, Variant::Null(), nullptr, nullptr);
  TExprNode* cmp = builder.NewNode(nkOperator, opLess, Variant(), field, constant);

  // Creation order was field, constant, comparison, so the chain reads backwards. The Left and
  // Right links play no part in it.
  EXPECT_EQ(Chain(builder.GetNodes()), (std::vector<const TExprNode*>{cmp, constant, field}));
  EXPECT_EQ(Shape(cmp), "(< [Name] NULL)");
  EXPECT_EQ(cmp->Kind, nkOperator);
  EXPECT_FALSE(cmp->Partial);
}

TEST(ExprNodes, NewCompareNodeMakesFieldConstantAndComparison) {
  // The dataset is declared before the builder that points to it, so it is destroyed after it.
  TFilterTestDataSet ds;
  TFakeFilterExpr builder(&ds, 0);
  TExprNode* cmp = builder.NewCompareNode(ds.FieldByName("Name"), opGreater, Variant(5));

  const std::vector<const TExprNode*> chain = Chain(builder.GetNodes());
  ASSERT_EQ(chain.size(), 3u);
  // The operands have to exist before the comparison can link them, field first and constant
  // second, which puts the comparison at the head.
  EXPECT_EQ(chain[0], cmp);
  EXPECT_EQ(chain[1], cmp->Right);
  EXPECT_EQ(chain[2], cmp->Left);
  EXPECT_EQ(cmp->Op, opGreater);
  EXPECT_TRUE(VarIsEmpty(cmp->Value));
  EXPECT_EQ(cmp->Left->Kind, nkField);
  EXPECT_EQ(cmp->Left->Value, Variant(std::string("Name")));
  EXPECT_EQ(cmp->Right->Kind, nkConst);
  EXPECT_EQ(cmp->Right->Value, Variant(5));
}

TEST(ExprNodes, ParsedNodesAreChainedNewestFirstWithTheRootAtTheHead) {
  TFilterTestDataSet ds;
  TFakeExprParser parser(&ds, "A = 'x' OR B = 'y'", 0);
  std::vector<std::string> shapes;
  for (const TExprNode* n : Chain(parser.GetNodes())) shapes.push_back(Shape(n));
  // Read from its end, the list gives the order of creation: [A], 'x', their comparison, [B], 'y',
  // their comparison and last the OR. That is why the head of the chain is also the root.
  EXPECT_EQ(shapes, (std::vector<std::string>{"(or (= [A] 'x') (= [B] 'y'))", "(= [B] 'y')", "'y'",
                                              "[B]", "(= [A] 'x')", "'x'", "[A]"}));
  const TExprNode* root = parser.GetNodes();
  EXPECT_EQ(root->Left, root->Next->Next->Next->Next);  // the comparison of A
  EXPECT_EQ(root->Right, root->Next);                   // the comparison of B
}

TEST(ExprNodes, ALongChainIsFreedWithoutRecursion) {
  // Far more nodes than a recursive free could take on the stack.
  TFakeFilterExpr builder(nullptr, 0);
  TExprNode* last =
      builder.NewNode(nkField, opNone, Variant(std::string("Flag")), nullptr, nullptr);
  for (int i = 0; i < 200000; ++i)
    last = builder.NewNode(nkOperator, opNot, Variant(), last, nullptr);
  // This only confirms the head; the free itself happens at the closing brace, where the builder
  // has 200,001 nodes to release.
  EXPECT_EQ(builder.GetNodes(), last);
}

}  // namespace
