"""Machine-learning operations as a caller meets them: one request in, one
reply out, byte for byte, through the operation names and their aliases."""
import json

import pytest

import korvanth

call = korvanth._korv_call

NB = '{"x":[[1,0],[0,1]],"y":[0,1],"x_test":[[1,0]]}'

CASES = [
    # naive Bayes: the frame every table-driven operation shares
    ("gaussian_nb", NB, '{"predictions":[0]}'),
    ("bernoulli_nb", NB, '{"predictions":[0]}'),
    ("multinomial_nb", NB, '{"predictions":[0]}'),
    ("ml_gaussian_nb", '{"x":[[1],[2]],"y":[-3,-7],"x_test":[[1],[2]]}', '{"predictions":[-3,-7]}'),
    # a request that is not JSON is refused with the reader's reason
    ("ml_gaussian_nb", "", '{"error":"the request does not read: EOF while parsing a value at line 1 column 0"}'),
    # a bare NaN, which no JSON number writes, is named by its key
    ("ml_gaussian_nb", '{"x":[[1]],"y":[1],"z":NaN}',
     '{"error":"the request does not read: \'z\' is NaN, not a finite number"}'),
    ("ml_gaussian_nb", '{"x":[[1]],"y":[1],"x_test":[[1]],"z":1e400}',
     '{"error":"the request does not read: number out of range at line 1 column 43"}'),
    ("ml_gaussian_nb", '{"x":[[1]],"y":[1],"x_test":[[1]]} x',
     '{"error":"the request does not read: trailing characters at line 1 column 36"}'),
    ("ml_gaussian_nb", '{"x":[[1]],"y":[4],"x_test":[[1]]}', '{"predictions":[4]}'),
    # linear regression family
    ("linear_regression", '{"x_train":[[-1],[-1],[1],[1]],"y_train":[-1,-1,3,3],"x_test":[[4]]}',
     '{"predictions":[9.0],"coef":[2.0],"intercept":1}'),
    # nothing to fit on: the reply says where the rows go
    ("linreg", "", '{"error":"the request does not read: EOF while parsing a value at line 1 column 0"}'),
    ("ml_linear_regression", '{"fit_intercept":false}', '{"error":"no training rows: give \'x_train\' (or \'x\')"}'),
    ("ml_linear_regression", '{"x_test":[[1],[2]]}', '{"error":"no training rows: give \'x_train\' (or \'x\')"}'),
    ("ml_linear_regression", '{"x":[[1],[2],[3]],"y":[2,4,6],"fit_intercept":false,"x_test":[[1]]}',
     '{"predictions":[2.0],"coef":[2.0],"intercept":0}'),
    ("ml_lasso", '{"x":[[1],[2],[3]],"y":[1,2,3],"max_iter":0,"x_test":[[5]]}',
     '{"error":"max_iter 0 is out of range: it takes a whole number of 1 or more"}'),
    ("ridge", '{"x":[[0],[0]],"y":[2,4],"x_test":[[1]]}', '{"predictions":[3.0],"coef":[0.0],"intercept":3}'),
    ("ridge", '{"x":[[0],[0]],"y":[2,4],"x_test":[[1],"a"]}', '{"predictions":[],"coef":[0.0],"intercept":3}'),
    ("ridge", '{"x":[0,0],"y":[2,4],"x_test":[1,[2]]}', '{"predictions":[],"coef":[0.0],"intercept":3}'),
    ("ridge", '{"x":[[0],[0]],"y":[2,4],"x_test":[[1]],"x_test":[]}', '{"predictions":[],"coef":[0.0],"intercept":3}'),
    # scalers
    ("StandardScaler", '{"x":[[1,2],[3,4]]}', '{"data":[[-1.0,-1.0],[1.0,1.0]],"mean":[2.0,3.0],"scale":[1.0,1.0]}'),
    ("standard_scaler", '{"x":[[1,2],[3,4]],"with_std":false}',
     '{"data":[[-1.0,-1.0],[1.0,1.0]],"mean":[2.0,3.0],"scale":[1.0,1.0]}'),
    ("ml_standard_scaler", "not json", '{"error":"the request does not read: expected ident at line 1 column 2"}'),
    ("minmax_scaler", '{"x":[[0],[10]],"x_test":[[20]],"feature_range_min":-1,"feature_range_max":1}',
     '{"data":[[3.0]]}'),
    ("RobustScaler", '{"x":[[1],[2],[3]],"with_centering":"no"}', '{"data":[[-1.0],[0.0],[1.0]]}'),
    # named transformers
    ("fit_transform", '{"name":"MinMaxScaler","data":[[1],[3]]}', '{"data":[[0.0],[1.0]],"n":2,"cols":1}'),
    ("ml_transform", '{"name":"PolynomialFeatures","data":[[2,3]]}',
     '{"data":[[1.0,2.0,3.0,4.0,6.0,9.0]],"n":1,"cols":6,"n_features_out":6}'),
    ("preprocess_fit_transform", '{"name":"PolynomialFeatures","data":[[2,3]],"interaction_only":true}',
     '{"data":[[1.0,2.0,3.0,6.0]],"n":1,"cols":4,"n_features_out":4}'),
    ("ml_fit_transform", '{"name":"PolynomialFeatures","data":[[1],[2]],"degree":0,"include_bias":false}',
     '{"data":[[],[]],"n":2,"cols":0,"n_features_out":0}'),
    ("ml_fit_transform", '{"name":"PolynomialFeatures","data":[]}', '{"error":"no rows: give \'data\'"}'),
    ("ml_fit_transform", '{"name":"SimpleImputer","data":[[1,2],[3,4]]}',
     '{"data":[[1.0,2.0],[3.0,4.0]],"n":2,"cols":2,"statistics":[2.0,3.0]}'),
    ("ml_fit_transform", '{"name":"SimpleImputer","data":[[1,null],[3,4],[5,6]]}',
     '{"data":[[1.0,5.0],[3.0,4.0],[5.0,6.0]],"n":3,"cols":2,"statistics":[3.0,5.0]}'),
    ("ml_fit_transform", '{"name":"SimpleImputer","data":[[1],[2],[2],[3]],"strategy":"most_frequent"}',
     '{"data":[[1.0],[2.0],[2.0],[3.0]],"n":4,"cols":1,"statistics":[2.0]}'),
    ("ml_fit_transform", '{"name":"SimpleImputer","data":[[3],[1],[2]],"strategy":"most_frequent"}',
     '{"data":[[3.0],[1.0],[2.0]],"n":3,"cols":1,"statistics":[1.0]}'),
    ("ml_fit_transform", '{"name":"SimpleImputer","data":[[1],[2],[10]],"strategy":"median"}',
     '{"data":[[1.0],[2.0],[10.0]],"n":3,"cols":1,"statistics":[2.0]}'),
    ("ml_fit_transform", '{"name":"SimpleImputer","data":[[1]],"strategy":"constant","fill_value":7}',
     '{"data":[[1.0]],"n":1,"cols":1,"statistics":[7.0]}'),
    ("ml_fit_transform", '{"name":"KBinsDiscretizer","data":[[0],[1],[2],[3],[4]],"strategy":"uniform","n_bins":2}',
     '{"data":[[0.0],[0.0],[1.0],[1.0],[1.0]],"n":5,"cols":1}'),
    ("ml_fit_transform", '{"name":"QuantileTransformer","data":[[1],[2],[3]]}',
     '{"data":[[0.25],[0.75],[1.0]],"n":3,"cols":1}'),
    ("ml_fit_transform", '{"name":"QuantileTransformer","data":[[1],[2]],"n_quantiles":0}',
     '{"error":"n_quantiles 0 is out of range: it takes a whole number of 1 or more"}'),
    ("ml_fit_transform", '{"name":"PowerTransformer","data":[]}', '{"error":"no rows: give \'data\'"}'),
    ("ml_fit_transform", '{"data":[[1]]}', '{"error":"unknown transformer: "}'),
    ("ml_fit_transform", '{"name":"minmaxscaler"}', '{"error":"unknown transformer: minmaxscaler"}'),
    ("ml_fit_transform", '{"name":"MinMaxScaler","data":[[1]],"n_bins":"5"}',
     '{"error":"the request does not read: \'n_bins\': invalid type: string \\"5\\", expected u64"}'),
    ("ml_fit_transform", '{"name":"MinMaxScaler","data":[[1,null]]}',
     '{"error":"data row 0 column 1 is missing; only SimpleImputer fills missing values"}'),
    ("ml_fit_transform", '["StandardScaler",[[1],[3]],null,null,null,null,null,null,null,null,null]',
     '{"data":[[-1.0],[1.0]],"n":2,"cols":1}'),
    ("ml_fit_transform", '["StandardScaler",[[1],[3]],null,null,null,null,null,null,null,null]',
     '{"error":"unknown transformer: "}'),
    ("ml_fit_transform", '{"name":"PowerTransformer","method":"Box-Cox","data":[[1]]}',
     '{"error":"unknown PowerTransformer method: Box-Cox, expected yeo-johnson or box-cox"}'),
    ("ml_fit_transform", '{"name":"a\\"b"}', '{"error":"unknown transformer: a\\"b"}'),
    # decomposition
    ("truncated_svd", '{"x":[[1,0],[0,1]],"n_components":2}', '{"components":[[1.0,0.0],[0.0,1.0]]}'),
    ("pca", "", '{"error":"the request does not read: EOF while parsing a value at line 1 column 0"}'),
    ("pca", '{"n_components":2}', '{"error":"no training rows: give \'x_train\' (or \'x\')"}'),
    ("ml_pca", '{"x":[[1,2],[3,4]],"n_components":0}', '{"components":[[],[]],"explained_variance_ratio":[]}'),
    ("ml_truncated_svd", '{"x":[[1,2],[3,4]],"n_components":0}', '{"error":"n_components 0 is out of range: it takes a whole number of 1 or more"}'),
    # model selection
    ("kfold_split", '{"n":2,"k":5}', '[{"test":[],"train":[0,1]},{"test":[],"train":[0,1]},{"test":[],'
     '"train":[0,1]},{"test":[],"train":[0,1]},{"test":[0,1],"train":[]}]'),
    ("ml_kfold_split", "[1,2]", '{"error":"no samples: give \'n\'"}'),
    ("ml_kfold_split", '{"stratified":true,"k":2}', '{"error":"no samples: give \'y_train\' (or \'y\')"}'),
    ("ml_kfold_split", '{"n":4,"k":0}', '{"error":"k 0 is out of range: it takes a whole number of 2 or more"}'),
    ("grid_search_cv", '{"x":[[1],[2],[3],[4]],"y":[1,2,3,4],"k":0}', '{"error":"k 0 is out of range: it takes a whole number of 2 or more"}'),
    ("ml_grid_search_cv", '{"x":[[1],[2],[3],[4]],"y":[1,2,3,4],"alphas":[]}', '{"error":"alphas is empty"}'),
    ("cross_val_score", '{"x":[[1],[2]],"y":[1,2],"k":0}', '{"error":"k 0 is out of range: it takes a whole number of 2 or more"}'),
    # a negative penalty rewards large weights: refused by name
    ("ml_grid_search_cv", '{"x":[[1],[2],[3],[4]],"y":[1,2,3,4],"alphas":[1,-0.5]}',
     '{"error":"alphas holds -0.5, which is negative: a penalty weight is 0 or more"}'),
    ("ml_cross_val_score", '{"x":[[1],[2],[3],[4]],"y":[1,2,3,4],"k":2,"alpha":-1}',
     '{"error":"alpha -1 is negative: a penalty weight is 0 or more"}'),
    # support vectors
    ("svc", '{"x":[[0],[1],[2],[3]],"y":[7,7,3,3],"x_test":[[0],[3]]}', '{"predictions":[7,3]}'),
    ("linear_svc", '{"x":[[0],[1]],"y":[5,5],"x_test":[[9]]}', '{"predictions":[5]}'),
    ("svr", '{"x":[[1],[2]],"y":[0.05,-0.05],"x_test":[[3]]}', '{"predictions":[0.0]}'),
    ("linear_svr", '{"x":[[1],[2]],"y":[1,2],"max_iter":0,"x_test":[[3]]}', '{"predictions":[0.0]}'),
    ("ml_linear_svr", '{"x":[[1],[2]],"y":[1,2],"C":0,"x_test":[[3]]}',
     '{"error":"C 0 is out of range: it takes a number above 0"}'),
    ("ml_linear_svr", '{"x_test":[[3]]}', '{"error":"no training rows: give \'x_train\' (or \'x\')"}'),
    # gradient descent, ridge classifier, logistic
    ("sgd_reg", '{"x":[[1],[2]],"y":[1,2],"max_iter":0,"x_test":[[3]]}', '{"error":"max_iter 0 is out of range: it takes a whole number of 1 or more"}'),
    ("sgd_regressor", '{"x":[[1],[2]],"y":[1,2],"max_iter":0}', '{"error":"max_iter 0 is out of range: it takes a whole number of 1 or more"}'),
    ("sgd_cls", '{"x":[[0],[1],[2]],"y":[1,2,3],"x_test":[]}', '{"predictions":[],"coef":[],"intercept":0}'),
    ("sgd_classifier", '{"x":[[0],[1]],"y":[4,4],"x_test":[[5]],"max_iter":0}', '{"error":"max_iter 0 is out of range: it takes a whole number of 1 or more"}'),
    ("ridge_cls", '{"x":[[-1],[1]],"y":[-1,1],"x_test":[[-5],[5]]}', '{"predictions":[-1,1]}'),
    # steps that overshoot until the weights overflow: an error saying what to lower, not null weights
    ("ml_sgd_regressor", '{"x":[[0,1],[1,0],[2,2],[3,1]],"y":[1,2,5,6],"alpha":1e308,"eta0":1e10}',
     '{"error":"the fit diverged (its weights are not finite numbers): lower eta0 or alpha, or scale the data"}'),
    ("ml_sgd_regressor", '{"x":[[0,1e300],[1e300,0],[2e300,2e300],[3e300,1e300]],"y":[1,2,5,6]}',
     '{"error":"the fit diverged (its weights are not finite numbers): lower eta0 or alpha, or scale the data"}'),
    ("ml_sgd_classifier", '{"x":[[0,1],[1,0],[2,2],[3,1]],"y":[0,1,1,0],"alpha":1e308}',
     '{"error":"the fit diverged (its weights are not finite numbers): lower eta0 or alpha, or scale the data"}'),
    ("ml_sgd_classifier", '{"x":[[0,1],[1,0],[2,2],[3,1]],"y":[0,1,2,0],"alpha":1e308,"eta0":1e10}',
     '{"error":"the fit diverged (its weights are not finite numbers): lower eta0 or alpha, or scale the data"}'),
    # a negative penalty rewards large weights: refused by name
    ("ml_sgd_regressor", '{"x":[[0,1],[1,0],[2,2],[3,1]],"y":[1,2,5,6],"alpha":-1}',
     '{"error":"alpha -1 is negative: a penalty weight is 0 or more"}'),
    ("ml_sgd_classifier", '{"x":[[0,1],[1,0],[2,2],[3,1]],"y":[0,1,1,0],"alpha":-1e-4}',
     '{"error":"alpha -0.0001 is negative: a penalty weight is 0 or more"}'),
    ("ml_ridge", '{"x":[[0,1],[1,0],[2,2],[3,1]],"y":[1,2,5,6],"alpha":-1}',
     '{"error":"alpha -1 is negative: a penalty weight is 0 or more"}'),
    ("ml_lasso", '{"x":[[0,1],[1,0],[2,2],[3,1]],"y":[1,2,5,6],"alpha":-1}',
     '{"error":"alpha -1 is negative: a penalty weight is 0 or more"}'),
    ("ml_elastic_net", '{"x":[[0,1],[1,0],[2,2],[3,1]],"y":[1,2,5,6],"alpha":-2.5}',
     '{"error":"alpha -2.5 is negative: a penalty weight is 0 or more"}'),
    ("ml_ridge_classifier", '{"x":[[-1],[1]],"y":[-1,1],"alpha":-1}',
     '{"error":"alpha -1 is negative: a penalty weight is 0 or more"}'),
    ("ml_logistic_regression", '{"x":[[0],[1],[2]],"y":[0,1,1],"C":-1}',
     '{"error":"C -1 is out of range: it takes a number above 0"}'),
    ("ml_linear_svc", '{"x":[[0],[1],[2]],"y":[0,1,1],"C":-1}',
     '{"error":"C -1 is out of range: it takes a number above 0"}'),
    ("ml_linear_svr", '{"x":[[1],[2]],"y":[1,2],"C":-1}', '{"error":"C -1 is out of range: it takes a number above 0"}'),
    ("logistic", '{"x":[[0],[1],[2]],"y":[1,2,3],"x_test":[]}', '{"predictions":[],"coef":[],"intercept":0,'
     '"classes":[1,2,3]}'),
    # trees
    ("dt_reg", '{"x":[[1],[2]],"y":[1,1],"x_test":[[5]]}', '{"predictions":[1.0],"feature_importances":[0.0]}'),
    ("decision_tree_regressor", '{"x_test":[[5]]}', '{"error":"no training rows: give \'x_train\' (or \'x\')"}'),
    ("dt_cls", '{"x":[[0],[1],[2]],"y":[4,9,9],"x_test":[[0],[1.5]],"max_depth":0}', '{"error":"max_depth 0 is out of range: it takes a whole number of 1 or more"}'),
    ("decision_tree_classifier", '{"x":[[0],[1],[2],[3]],"y":[4,4,9,9],"x_test":[[1.5],[1.6]]}',
     '{"predictions":[4,9],"feature_importances":[1.0],"classes":[4,9]}'),
    ("rf_reg", '{"x":[[1],[2]],"y":[1,2],"n_estimators":0,"x_test":[[1]]}', '{"error":"n_estimators 0 is out of range: it takes a whole number of 1 or more"}'),
    ("rf_cls", '{"x":[[1],[2]],"y":[5,3],"n_estimators":0,"x_test":[[1]]}', '{"error":"n_estimators 0 is out of range: it takes a whole number of 1 or more"}'),
    ("isolation_forest", '{"x":[[1],[2]],"n_estimators":0}', '{"error":"n_estimators 0 is out of range: it takes a whole number of 1 or more"}'),
    ("ml_isolation_forest", '{"x_test":[[1]]}', '{"error":"no training rows: give \'x_train\' (or \'x\')"}'),
    ("ml_isolation_forest", '{}', '{"error":"no training rows: give \'x_train\' (or \'x\')"}'),
    # neighbours
    ("knn_reg", '{"x":[[0],[10]],"y":[1,3],"n_neighbors":2,"x_test":[[1]]}', '{"predictions":[2.0]}'),
    ("knn_reg", '{"x":[[0],[10]],"y":[1,3],"n_neighbors":5,"x_test":[[1]]}',
     '{"error":"n_neighbors 5 is above the 2 training rows: no row has more neighbours than that"}'),
    ("knn_regressor", '{"x_test":[[1]]}', '{"error":"no training rows: give \'x_train\' (or \'x\')"}'),
    ("knn_cls", '{"x":[[0],[2]],"y":[8,3],"n_neighbors":2,"x_test":[[1]]}', '{"predictions":[3]}'),
    ("knn_classifier", '{"x":[[0],[2]],"y":[8,3],"n_neighbors":0,"x_test":[[1]]}', '{"error":"n_neighbors 0 is out of range: it takes a whole number of 1 or more"}'),
    ("nearest_centroid", '{"x":[[0],[2]],"y":[8,3],"x_test":[[1],[1.9]]}', '{"predictions":[3,3]}'),
    # boosting
    ("ada_reg", '{"x":[[1],[2],[3]],"y":[5,5,5],"x_test":[[7]]}', '{"predictions":[5.0]}'),
    ("adaboost_regressor", '{"x":[[1],[2]],"y":[1,2],"n_estimators":0,"x_test":[[7]]}', '{"error":"n_estimators 0 is out of range: it takes a whole number of 1 or more"}'),
    ("ada_cls", '{"x":[[1],[2]],"y":[3,8],"n_estimators":0,"x_test":[[7]]}', '{"error":"n_estimators 0 is out of range: it takes a whole number of 1 or more"}'),
    ("adaboost_classifier", '{"x":[[1],[2]],"y":[6,6],"x_test":[[7]]}', '{"predictions":[6]}'),
    ("gb_reg", '{"x":[[1],[2],[3]],"y":[5,5,5],"x_test":[[7]]}', '{"predictions":[5.0]}'),
    ("gradient_boosting_regressor", '{"x_test":[[7]]}', '{"error":"no training rows: give \'x_train\' (or \'x\')"}'),
    ("gb_cls", '{"x":[[1],[2],[3]],"y":[2,9,9],"n_estimators":0,"x_test":[[1]]}', '{"error":"n_estimators 0 is out of range: it takes a whole number of 1 or more"}'),
    ("gradient_boosting_classifier", '{"x":[[1],[2]],"y":[4,4],"x_test":[[1]]}', '{"predictions":[4]}'),
    # metric curve and score
    ("metric_curve", '{"name":"roc_curve","y_true":[0,1],"y_score":[0.1,0.9]}',
     '{"fpr":[0.0,0.0,0.0,1.0],"tpr":[0.0,0.0,1.0,1.0],"thresholds":[0.9,0.1]}'),
    ("pr_curve", '{"name":"precision_recall_curve","y_true":[0,1],"y_score":[0.1,0.9]}',
     '{"precision":[1.0,0.5,1.0],"recall":[1.0,1.0,0.0],"thresholds":[0.9,0.1]}'),
    ("ml_curve", '["roc_curve",[0,1],[0.1,0.9],1]',
     '{"fpr":[0.0,0.0,0.0,1.0],"tpr":[0.0,0.0,1.0,1.0],"thresholds":[0.9,0.1]}'),
    ("ml_metric_curve", '{"name":"roc_curve"}', '{"error":"no values: give \'y_true\'"}'),
    ("ml_metric_curve", '{"name":"roc_curve","y_true":[0,1,1],"y_score":[0.5]}',
     '{"error":"y_score has 1 value for 3 values of y_true"}'),
    ("ml_metric_curve", '{"name":"roc_curve","y_true":[0,0],"y_score":[1,2]}',
     '{"fpr":[0.0,1.0],"tpr":[0.0,1.0],"thresholds":[]}'),
    # whole numbers written as floats (what frames hold) are whole numbers; a fraction is named
    ("ml_metric_curve", '{"name":"roc_curve","y_true":[0,1],"y_score":[0.1,0.9],"pos_label":1.0}',
     '{"fpr":[0.0,0.0,0.0,1.0],"tpr":[0.0,0.0,1.0,1.0],"thresholds":[0.9,0.1]}'),
    ("ml_metric_curve", '{"name":"roc_curve","y_true":[0,1],"y_score":[0.1,0.9],"pos_label":1.5}',
     '{"error":"pos_label is 1.5: class labels are whole numbers"}'),
    # a named curve whose request does not read says why (it was taken for one without a name)
    ("ml_metric_curve", '{"name":"roc_curve","y_true":[0,1],"y_score":[0.1,0.9],"pos_label":"1"}',
     '{"error":"the request does not read: \'pos_label\': invalid type: string \\"1\\", expected i32"}'),
    ("ml_metric_curve", '{"name":"roc_curve","y_true":[0,1],"y_score":[NaN,0.9]}',
     '{"error":"y_score row 0 is NaN"}'),
    ("ml_metric_curve", '{"name":"roc_curve","y_true":[0,1],"y_score":[-Infinity,Infinity]}',
     '{"fpr":[0.0,0.0,0.0,1.0],"tpr":[0.0,0.0,1.0,1.0],"thresholds":[null,null]}'),
    ("ml_metric_curve", "", '{"error":"unknown curve: "}'),
    ("ml_metric_curve", '{"name":"ROC_curve"}', '{"error":"unknown curve: ROC_curve"}'),
    ("score_metric", '{"name":"accuracy_score","y_true":[0,1],"y_pred":[0,1]}', '{"value":1}'),
    ("ml_metric", '{"name":"accuracy"}', '{"error":"unknown metric: accuracy"}'),
    ("metric_score", "[]", '{"error":"unknown metric: "}'),
    ("ml_metric_score", '{"name":"adjusted_rand_score","labels_true":[0.0,0.0,1.0],"labels_pred":[1,1,0]}',
     '{"value":1}'),
    ("ml_metric_score", '{"name":"adjusted_rand_score","labels_true":[0,0.5],"labels_pred":[1,1]}',
     '{"error":"labels_true holds 0.5 at position 1: class labels are whole numbers"}'),
    # a named metric whose request does not read says why, not "unknown metric: "
    ("ml_metric_score", '{"name":"accuracy_score","labels_true":["a"]}',
     '{"error":"the request does not read: \'labels_true\': invalid type: string \\"a\\", expected i32"}'),
    ("ml_metric_score", '{"name":"silhouette_score","x":[[1],[2],[3]],"labels":[0,null,1]}',
     '{"error":"the request does not read: \'labels\': invalid type: null, expected i32"}'),
    ("ml_metric_score", '{"name":"davies_bouldin_score","x":[[1],[2],[3]],"labels":[0,1e300,1]}',
     '{"error":"the request does not read: \'labels\': invalid type: floating point `1e300`, expected i32"}'),
    ("ml_metric_score", '{"name":"nope_score","labels":[null]}', '{"error":"unknown metric: nope_score"}'),
    # rows without coordinates have no distances to score
    ("ml_metric_score", '{"name":"silhouette_score","x":[[],[],[]],"labels":[0,1,1]}',
     '{"error":"x rows hold no values: silhouette_score needs at least one coordinate per row"}'),
    ("ml_metric_score", '{"name":"calinski_harabasz_score","x":[[],[],[]],"labels":[0,1,1]}',
     '{"error":"x rows hold no values: calinski_harabasz_score needs at least one coordinate per row"}'),
    ("ml_metric_score", '{"name":"davies_bouldin_score","x":[[],[],[]],"labels":[0,1,1]}',
     '{"error":"x rows hold no values: davies_bouldin_score needs at least one coordinate per row"}'),
    ("ml_metric_score", '{"name":"mean_absolute_error","y_true":[0],"y_pred":[0.0000001]}', '{"value":0.0000001}'),
    ("ml_metric_score", '{"name":"mean_squared_error","y_true":[1e300],"y_pred":[-1e300]}', '{"value":null}'),
    ("ml_metric_score", '{"name":"mean_absolute_error","y_true":[0],"y_pred":[NaN]}',
     '{"error":"y_pred row 0 is NaN"}'),
    ("ml_metric_score", '{"name":"mean_absolute_error","y_true":[0],"y_pred":[-Infinity]}', '{"value":null}'),
    ("ml_metric_score", '{"name":"NaN","y_true":[NaN]}', '{"error":"unknown metric: NaN"}'),
    ("ml_metric_score", '{"name":"f1_score","y_true":[1],"y_pred":[1],"average":"micro"}',
     '{"error":"unknown average \\"micro\\", expected \\"binary\\", \\"macro\\" or \\"weighted\\""}'),
    ("ml_metric_score", '{"name":"zero_one_loss"}', '{"error":"no values: give \'y_true\'"}'),
    ("ml_metric_score", '{"name":"mean_pinball_loss","y_true":[10],"y_pred":[8],"alpha":0.9}', '{"value":1.8}'),
    ("ml_metric_score", '{"name":"mean_absolute_percentage_error","y_true":[0,0],"y_pred":[1,1]}',
     '{"value":4503599627370496}'),
    # clustering
    ("DBSCAN_fit_predict", '{"data":[[0,0],[0,0.1],[5,5]],"eps":0.5,"min_samples":2}',
     '{"labels":[0,0,-1],"n_clusters":1,"n_noise":1}'),
    ("cluster_dbscan", '{"data":[[0,0]],"min_samples":5.0}', '{"labels":[-1],"n_clusters":0,"n_noise":1}'),
    ("cluster_dbscan", '{"data":[[0,0]],"min_samples":2.5}', '{"error":"min_samples is 2.5, not a whole number"}'),
    ("ml_dbscan", '[[[0,0],[0,0.1]],0.3,2]', '{"labels":[0,0],"n_clusters":1,"n_noise":0}'),
    ("dbscan_fit_predict", '[[[0,0]],0.3]',
     '{"error":"the request does not read: invalid length 2, expected struct I with 3 elements"}'),
    ("KMeans_fit_predict", '{"data":[]}', '{"error":"no rows: give \'data\'"}'),
    ("cluster_kmeans", '{"data":[[]]}', '{"labels":[],"inertia":0.000000}'),
    ("kmeans_fit_predict", '{"data":[[0,0],[0,2]],"k":1}', '{"labels":[0,0],"inertia":2.000000}'),
    ("ml_kmeans", '{"data":[[0,0],[0,2]],"k":-1}',
     '{"error":"k -1 is out of range: it takes a whole number of 1 or more"}'),
    ("ml_kmeans", '{"data":[[0,0],[0,2]],"k":2.0}', '{"labels":[1,0],"inertia":0.000000}'),
    # a missing value is refused, not read as 0 (which moved the point to the origin's cluster)
    ("ml_kmeans_fit_predict", '{"data":[[NaN,0],[0,2]],"k":1}',
     '{"error":"row 0 of \'data\' holds NaN: clustering takes finite numbers only (drop or fill the missing values first)"}'),
    ("ml_dbscan_fit_predict", '{"data":[[0,0],[0,2],[1,-Infinity]],"eps":1}',
     '{"error":"row 2 of \'data\' holds -Infinity: clustering takes finite numbers only (drop or fill the missing values first)"}'),
    ("ml_dbscan_fit_predict", '{"data":[[0,0],[0,0.1]],"eps":NaN,"min_samples":2}',
     '{"error":"eps NaN is out of range: it takes a finite number above 0"}'),
    # every point a neighbour of every other: no clustering, not every row lost
    ("ml_dbscan_fit_predict", '{"data":[[0,0],[0,0.1]],"eps":Infinity,"min_samples":2}',
     '{"error":"eps Infinity is out of range: it takes a finite number above 0"}'),
    # permutation importance
    ("permutation_importance", '{"x":[[1,5],[2,5],[3,5],[4,5]],"y":[1,2,3,4],"n_repeats":0}', '{"error":"n_repeats 0 is out of range: it takes a whole number of 1 or more"}'),
    ("ml_permutation_importance", '{"x":[[1],[2]],"y":[1,2],"n_repeats":3}'.replace('[[1],[2]]', '[[7]]')
     .replace('[1,2]', '[3]'), '{"importances_mean":[0.0],"importances_std":[0.0]}'),
    # request reading: the last repeated key counts, number kinds by their literal form
    ("ml_standard_scaler", '{"x":[[9]],"x":[[1,2],[3,4]]}',
     '{"data":[[-1.0,-1.0],[1.0,1.0]],"mean":[2.0,3.0],"scale":[1.0,1.0]}'),
    ("ml_standard_scaler", '{"x_train":null,"x":[[1,2]]}', '{"error":"no training rows: give \'x_train\' (or \'x\')"}'),
    ("ml_standard_scaler", '{"x_train":[[1,2],3]}', '{"error":"no training rows: give \'x_train\' (or \'x\')"}'),
    ("ml_standard_scaler", '{"x_train":[[]],"with_mean":false}', '{"data":[[]],"mean":[],"scale":[]}'),
    ("ml_standard_scaler", '{"x":[1,2,3],"with_std":false}', '{"data":[[-1.0],[0.0],[1.0]],"mean":[2.0],"scale":[1.0]}'),
    ("ml_standard_scaler", '{"x":[[5,1],[5,3]],"x_test":[[5,1]],"test_x":[[9,9]]}',
     '{"data":[[0.0,-1.0]],"mean":[5.0,2.0],"scale":[1.0,1.0]}'),
    ("ml_truncated_svd", '{"x":[[1,0,0],[0,1,0],[0,0,1]],"n_components":2.0}',
     '{"components":[[1.0,0.0],[0.0,1.0],[0.0,0.0]]}'),
    ("ml_kfold_split", '{"n":3e0,"k":2.0,"seed":42.0}', '[{"test":[2],"train":[0,1]},{"test":[0,1],"train":[2]}]'),
    ("ml_kfold_split", '{"n":3,"k":2,"seed":-1}',
     '{"error":"seed -1 is out of range: it takes a whole number of 0 or more"}'),
    ("ml_kfold_split", '{"n":3,"k":2.5}', '{"error":"k is 2.5, not a whole number"}'),
    # reply forms: array numbers plain within 1e-5 .. 1e15, signed exponents beyond; scalars never
    ("ml_standard_scaler", '{"x":[[1e16],[1e300],[-0.0],[0.00001],[1.5e-7],[1e15]],"with_mean":false,"with_std":false}',
     '{"data":[[1e+16],[1e+300],[-0.0],[0.00001],[1.5e-7],[1000000000000000.0]],"mean":[0.0],"scale":[1.0]}'),
    ("ml_metric_score", '{"name":"max_error","y_true":[1e21],"y_pred":[0]}', '{"value":1000000000000000000000}'),
    ("ml_metric_score", '{"name":"mean_absolute_error","y_true":[2],"y_pred":[0]}', '{"value":2}'),
    # sizes a request may ask for are capped
    ("ml_fit_transform", '{"name":"PolynomialFeatures","data":[[1]],"degree":5000}',
     '{"error":"degree 5000 is above the cap of 1024"}'),
    ("ml_fit_transform", '{"name":"PolynomialFeatures","data":[[1,2,3,4,5,6,7,8,9,10]],"degree":9}',
     '{"error":"PolynomialFeatures would give more than 65536 output columns"}'),
    ("ml_fit_transform", '{"name":"KBinsDiscretizer","data":[[1]],"n_bins":70000}',
     '{"error":"n_bins 70000 is above the cap of 65536"}'),
    ("ml_fit_transform", '{"name":"QuantileTransformer","data":[[1]],"n_quantiles":200000}',
     '{"error":"n_quantiles 200000 is above the cap of 100000"}'),
    ("ml_fit_transform", '{"name":"PowerTransformer","method":"box-cox","data":[[1,2],[3,-1]]}',
     '{"error":"box-cox needs positive values: column 1 holds -1.0"}'),
    # the refusals of input no core may read past
    ("ml_ridge", '{"x":[[1,2],[3]],"y":[1,2]}', '{"error":"x row 1 has 1 value, expected 2"}'),
    ("ml_ridge", '{"x":[[1,2],[3,4]],"y":[1]}', '{"error":"y has 1 value for 2 training rows"}'),
    ("ml_gaussian_nb", '{"x":[[1],[2]],"y_train":[1,2,3]}', '{"error":"y_train has 3 values for 2 training rows"}'),
    ("ml_adaboost_classifier", '{"x_train":[[1,2]],"y":[1],"x_test":[[1]]}',
     '{"error":"x_test row 0 has 1 value, expected 2"}'),
    ("ml_gradient_boosting_classifier", '{"x":[[1],[2]],"y":[1,2.5]}',
     '{"error":"y holds 2.5 at position 1: class labels are whole numbers"}'),
    ("ml_gaussian_nb", '{"x":[[1],[2]],"y":[0.0,1.0],"x_test":[[2]]}', '{"predictions":[1]}'),
    ("ml_gaussian_nb", '{"x":[[1],[2]],"y":[0,3e9]}', '{"error":"y holds 3000000000 at position 1: class labels fit in 32 bits"}'),
    ("ml_gaussian_nb", '{"x":[[1],[2]],"y_train":[0,"1"]}',
     '{"error":"y_train holds string \\"1\\" at position 1, expected a whole number"}'),
    ("ml_ridge", '{"x":[[1],[2]],"y":"12"}', '{"error":"y is string \\"12\\", expected a list of numbers"}'),
    ("ml_logistic_regression", '{"x_test":[[1]]}', '{"error":"no training rows: give \'x_train\' (or \'x\')"}'),
    ("ml_knn_classifier", '{"test_x":[[1]]}', '{"error":"no training rows: give \'x_train\' (or \'x\')"}'),
    ("ml_random_forest_classifier", '{"x":[[1],[2]],"y":[1,2],"x_test":[[1,2,3]]}',
     '{"error":"x_test row 0 has 3 values, expected 1"}'),
    ("ml_sgd_classifier", '{"x":[[1],[2]],"y":[1]}', '{"error":"y has 1 value for 2 training rows"}'),
    ("ml_cross_val_score", '{"x":[[1],[2]],"y":[1],"classification":true}',
     '{"error":"y has 1 value for 2 training rows"}'),
]


@pytest.mark.parametrize("name,request_text,reply", CASES, ids=[f"{i}-{c[0]}" for i, c in enumerate(CASES)])
def test_reply(name, request_text, reply):
    assert call(name, request_text) == reply


def test_every_reply_is_json():
    for name, req, _ in CASES:
        json.loads(call(name, req))


def test_label_lines_go_to_stderr(run_python):
    code = ("import korvanth\n"
            "print(korvanth._korv_call('ml_gaussian_nb', '{\"x\":[[1],[2]],\"y\":[0,1.5]}'))\n"
            "print(korvanth._korv_call('ml_ridge', '{\"x\":[[1]],\"y\":[null]}'))\n")
    r = run_python(code)
    lines = r.stderr.splitlines()
    assert lines[0].startswith("korvanth ml: y_train/y present but failed to parse as integer labels: ")
    assert lines[1].startswith("korvanth ml: y_train/y present but failed to parse as numeric labels: ")
    # the reply names the value at fault
    assert r.stdout.splitlines() == ['{"error":"y holds 1.5 at position 1: class labels are whole numbers"}',
                                     '{"error":"y holds null at position 0, expected a number"}']


def test_term_count_below_the_cap_is_built():
    reply = json.loads(call("ml_fit_transform", '{"name":"PolynomialFeatures","data":[[1,2,3,4,5,6,7,8,9,10]],'
                                                '"degree":9,"interaction_only":true}'))
    assert reply["cols"] == reply["n_features_out"] == 1023 == len(reply["data"][0])
    assert reply["data"][0][-1] == 3628800 / 1  # the last term x1 ... x9: 2 * 3 * ... * 10


@pytest.mark.parametrize("depth,reply", [
    (127, '{"predictions":[4]}'),
    (128, '{"error":"the request does not read: recursion limit exceeded at line 1 column 165"}'),
])
def test_nesting_limit(depth, reply):
    inner = depth - 1  # the outer object is the first level
    req = '{"x":[[1]],"y":[4],"x_test":[[1]],"z":' + "[" * inner + "]" * inner + "}"
    assert call("ml_gaussian_nb", req) == reply


# A long "data" of plain rows takes the parallel row reader; anything the
# record reader answers otherwise (a repeated key, a missing cell) still gets
# that answer, and a short row is named as the reader meets it.
@pytest.mark.parametrize("shape, error", [
    ("plain", None),
    ("data_twice", "duplicate field `data`"),
    ("name_twice", "duplicate field `name`"),
    ("missing_cell", "data row 30000 column 2 is missing; only SimpleImputer fills missing values"),
    ("short_row", "data row 40000 has 0 values, expected 6"),
])
def test_long_fit_transform_data(shape, error):
    import numpy as np
    x = np.random.default_rng(4).normal(size=(60000, 6)) * 1e3
    rows = x.tolist()
    if shape == "missing_cell":
        rows[30000][2] = None
    if shape == "short_row":
        rows[40000] = []
    body = json.dumps(rows, separators=(",", ":"))
    text = '{"name":"MaxAbsScaler","data":' + body + "}"
    if shape == "data_twice":
        text = '{"data":[[1.0]],' + text[1:]
    if shape == "name_twice":
        text = '{"name":"StandardScaler",' + text[1:]
    got = json.loads(call("ml_fit_transform", text))
    if error:
        assert got == {"error": error}
        return
    want = x * (1.0 / np.abs(x).max(axis=0))
    assert got["n"] == 60000 and got["cols"] == 6
    assert np.array_equal(np.array(got["data"]), want)


def roc_reference(y, s):
    """The curve by its definition: scores descending, ties in input order."""
    order = sorted(range(len(s)), key=lambda i: -s[i])
    p = sum(1 for v in y if v == 1)
    neg = len(y) - p
    fpr, tpr, th, tp, fp, last = [0.0], [0.0], [], 0, 0, None
    for i in order:
        if last is None or s[i] != last:
            fpr.append(fp / neg), tpr.append(tp / p), th.append(s[i])
            last = s[i]
        tp, fp = (tp + 1, fp) if y[i] == 1 else (tp, fp + 1)
    return fpr + [1.0], tpr + [1.0], th


# Long score lists are ordered on the pool; ties keep their input order,
# which shows in the sign of a zero threshold: the first zero in the input
# names it (each seed a fresh coin for an order that loses ties).
@pytest.mark.parametrize("scores", [
    lambda rng, n: [round(rng.gauss(0, 1), 1) for _ in range(n)],
    lambda rng, n: [rng.choice([-0.0, 0.0, 1.0, -1.0, float("inf"), -float("inf")]) for _ in range(n)],
    lambda rng, n: [float(i % 7) for i in range(n)][::-1],
])
@pytest.mark.parametrize("seed", range(8))
def test_long_curves_keep_ties_in_input_order(scores, seed):
    import math
    import random
    rng = random.Random(seed)
    n = 20000
    y = [rng.randint(0, 1) for _ in range(n)]
    s = scores(rng, n)
    got = json.loads(call("ml_metric_curve", json.dumps({"name": "roc_curve", "y_true": y, "y_score": s})))
    fpr, tpr, th = roc_reference(y, s)
    assert got["fpr"] == fpr and got["tpr"] == tpr
    # An infinite threshold is written null.
    signed = [None if t is None or math.isinf(t) else (t, math.copysign(1, t)) for t in th]
    assert [None if t is None else (t, math.copysign(1, t)) for t in got["thresholds"]] == signed


# Large matrices are read by rows in parallel (the training and test rows in
# one pass) and large replies written in blocks; a space between the closing
# brackets sends the same request through the one-pass reader, so the two
# texts must answer alike, whatever the rows hold.
@pytest.mark.parametrize("op", ["ml_standard_scaler", "ml_linear_regression"])
@pytest.mark.parametrize("shape, error", [
    ("even", None),
    ("short_row", "x_train row 45000 has 2 values, expected 6"),
    ("empty_test_row", "x_test row 30000 has 0 values, expected 6"),
    ("missing_value", None),
    ("train_twice", None),
])
def test_large_requests_answer_as_the_one_pass_reader(op, shape, error):
    import random
    rng = random.Random(11)
    x = [[rng.gauss(0, 1) * 10 ** rng.randint(-8, 18) for _ in range(6)] for _ in range(60000)]
    xt = [row[:] for row in x]
    if shape == "short_row":
        x[45000] = x[45000][:2]
    if shape == "empty_test_row":
        xt[30000] = []
    y = [rng.random() for _ in range(60000)]
    text = json.dumps({"x_train": x, "y_train": y, "x_test": xt}, separators=(",", ":"))
    if shape == "missing_value":
        text = text.replace(json.dumps(x[50000][3]), "null", 1)
    if shape == "train_twice":
        # The last of a key given twice holds: the first, of other rows, goes.
        first = json.dumps([[9.0] * 3] * 70000, separators=(",", ":"))
        alone, text = text, '{"x_train":' + first + "," + text[1:]
    reply = call(op, text)
    assert reply == call(op, text.replace("]]", "] ]"))
    if error:
        assert reply == '{"error":"%s"}' % error
    elif shape == "missing_value":
        # Rows that are not all numbers read as no rows at all.
        assert reply == call(op, json.dumps({"x_train": None, "y_train": y, "x_test": xt}, separators=(",", ":")))
    else:
        assert reply.startswith('{"data":[[' if op == "ml_standard_scaler" else '{"predictions":[')
        if shape == "train_twice":
            assert reply == call(op, alone)


@pytest.mark.parametrize("classification,model", [(False, "ridge"), (True, "ridge_classifier")])
def test_cross_val_score_names_the_model_it_scored(classification, model, capfd):
    base = {"x": [[i, i % 3] for i in range(12)], "y": [i % 2 for i in range(12)], "k": 3,
            "classification": classification}
    plain = json.loads(call("ml_cross_val_score", json.dumps(base)))
    capfd.readouterr()
    asked = json.loads(call("ml_cross_val_score", json.dumps(dict(base, model="lasso", cv=4))))
    err = capfd.readouterr().err
    assert "'model' is not read" in err and "'cv' is not read" in err
    # The unread keys change nothing, and the reply says what was scored.
    assert list(asked) == ["scores", "mean", "model"] and asked == plain
    assert asked["model"] == model and len(asked["scores"]) == 3
